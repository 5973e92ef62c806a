// llm_stream: relays a chat completion's reply body to the page as events, the pieces that
// arrive close together joined into one event.
#include "relay/llm_stream.hpp"

#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/event_names.hpp"
#include "relay/http_client.hpp"
#include "relay/llm_request.hpp"
#include "relay/reply_text.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

std::string PieceCoalescer::add(std::string_view text, Clock::time_point now) {
    pending_.append(text);
    if (pending_.empty()) return {};
    if (!last_sent_ || now - *last_sent_ >= interval_ || pending_.size() >= max_bytes_) return take(now);
    return {};
}

std::optional<PieceCoalescer::Clock::time_point> PieceCoalescer::due() const {
    if (pending_.empty()) return std::nullopt;
    return last_sent_ ? *last_sent_ + interval_ : Clock::time_point::min();
}

std::string PieceCoalescer::take(Clock::time_point now) {
    last_sent_ = now;
    return std::exchange(pending_, std::string());
}

CoalescedEvents::CoalescedEvents(bridge::EventSink* sink, std::string name, PieceCoalescer::Clock::duration interval,
                                 std::size_t max_bytes)
    : sink_(sink), name_(std::move(name)), pieces_(interval, max_bytes) {
    timer_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void CoalescedEvents::send_locked(const std::string& text) {
    if (!text.empty()) emit_event(sink_, name_, bridge::OrderedJson(text));
}

void CoalescedEvents::add(std::string_view text) {
    std::lock_guard lock(mutex_);
    send_locked(pieces_.add(text, PieceCoalescer::Clock::now()));
    wake_.notify_one();
}

void CoalescedEvents::finish() {
    timer_.request_stop();
    if (timer_.joinable()) timer_.join();
    std::lock_guard lock(mutex_);
    send_locked(pieces_.take(PieceCoalescer::Clock::now()));
}

void CoalescedEvents::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        const auto due = pieces_.due();
        if (!due) {
            wake_.wait(lock, stop, [&] { return pieces_.due().has_value(); });
            continue;
        }
        // A piece that comes meanwhile may send the text itself; the loop then finds nothing due.
        wake_.wait_until(lock, stop, *due, [] { return false; });
        const auto now = PieceCoalescer::Clock::now();
        if (auto again = pieces_.due(); again && *again <= now) send_locked(pieces_.take(now));
    }
}

namespace {

constexpr std::string_view COMMAND = "llm_stream";
constexpr std::size_t ERROR_TEXT_CHARS = 300;
// Enough bytes for 300 characters in any encoding, byte-order mark included.
constexpr std::size_t ERROR_BODY_BYTES = 4096;

Answer llm_stream(bridge::Call& call, const RelayConfig& config) {
    auto prepared = prepare_llm_request(call, config, COMMAND, true, config.llm_stream_timeout);
    if (!prepared) return std::unexpected(prepared.error());
    const std::string& event_id = *prepared->event_id;

    bridge::EventSink* events = call.events.get();
    std::string done_name, error_name;
    bool success = false;
    Utf8StreamDecoder decoder;
    std::optional<CoalescedEvents> chunks;
    std::string error_body;
    std::optional<std::string> content_type;

    StreamHandlers handlers;
    handlers.on_head = [&](const ReplyHead& head) {
        done_name = "llm-done-" + event_id;
        error_name = "llm-error-" + event_id;
        success = head.status >= 200 && head.status <= 299;
        if (success && !chunks) chunks.emplace(events, "llm-chunk-" + event_id);
        if (auto ct = head.header("content-type")) content_type = std::string(*ct);
        return true;
    };
    handlers.on_data = [&](std::string_view frame) {
        if (success) {
            chunks->add(decoder.feed(frame));
            return true;
        }
        error_body.append(frame.substr(0, ERROR_BODY_BYTES - std::min(ERROR_BODY_BYTES, error_body.size())));
        return error_body.size() < ERROR_BODY_BYTES;  // nothing past the first characters is shown
    };
    StreamOutcome outcome = perform_stream(prepared->client, prepared->request, std::move(handlers));
    if (!outcome.head) return std::unexpected(outcome.error ? outcome.error->text : std::string(BUILDER_ERROR));

    if (!success) {
        const std::string text = outcome.error ? std::string() : decode_reply_text(error_body, content_type);
        emit_event(events, error_name,
                   bridge::OrderedJson("HTTP " + status_text(outcome.head->status) + ": " +
                                       std::string(first_chars(text, ERROR_TEXT_CHARS))));
        return bridge::OrderedJson(nullptr);
    }
    // A character cut off by the end of the body is replaced, not lost; every piece is out
    // before the event that ends the stream.
    chunks->add(decoder.finish());
    chunks->finish();
    if (outcome.error) {
        emit_event(events, error_name, bridge::OrderedJson(outcome.error->text));
    } else {
        emit_event(events, done_name, bridge::OrderedJson(nullptr));
    }
    return bridge::OrderedJson(nullptr);
}

}  // namespace

void run_llm_stream(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return llm_stream(call, config); });
}

}  // namespace quorvel::relay
