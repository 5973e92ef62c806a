// llm_stream: relays a chat completion's reply body to the page as events, the pieces that
// arrive close together joined into one event, the reading paced to what the page has taken.
#include "relay/llm_stream.hpp"

#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/event_names.hpp"
#include "relay/http_client.hpp"
#include "relay/llm_request.hpp"
#include "relay/reply_text.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

// The longest start of valid UTF-8 `text` no longer than `limit` bytes that ends between
// characters; at least one character when `limit` is shorter than the first.
std::size_t cut_between_characters(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    std::size_t at = limit;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    if (at > 0) return at;
    at = 1;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

}  // namespace

std::string PieceCoalescer::add(std::string_view text, Clock::time_point now) {
    pending_.append(text);
    if (pending_.empty() || in_flight_ >= limits_.max_in_flight) return {};
    if (!last_sent_ || now - *last_sent_ >= limits_.interval || pending_.size() >= limits_.max_bytes) return take(now);
    return {};
}

std::optional<PieceCoalescer::Clock::time_point> PieceCoalescer::due() const {
    if (pending_.empty() || in_flight_ >= limits_.max_in_flight) return std::nullopt;
    if (!last_sent_ || pending_.size() >= limits_.max_bytes) return Clock::time_point::min();
    return *last_sent_ + limits_.interval;
}

std::string PieceCoalescer::take(Clock::time_point now) {
    last_sent_ = now;
    const std::size_t length = cut_between_characters(pending_, limits_.max_event_bytes);
    if (length == 0) return {};
    in_flight_ += length;
    if (length == pending_.size()) return std::exchange(pending_, std::string());
    std::string out = pending_.substr(0, length);
    pending_.erase(0, length);
    return out;
}

void PieceCoalescer::taken(std::size_t size) { in_flight_ -= std::min(size, in_flight_); }

CoalescedEvents::CoalescedEvents(bridge::EventSink* sink, std::string name, CoalescingLimits limits,
                                 std::function<void()> room_again)
    : sink_(sink),
      name_(std::move(name)),
      room_again_(std::move(room_again)),
      shared_(std::make_shared<Shared>(limits)) {
    timer_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

// Emits one event; the caller holds `order_`, not the shared lock (a sink may report the
// event taken before it returns).
void CoalescedEvents::send(std::string text) {
    if (text.empty()) return;
    std::weak_ptr<Shared> shared = shared_;
    const std::size_t size = text.size();
    emit_event(sink_, name_, bridge::OrderedJson(std::move(text)), [shared, size] {
        if (auto s = shared.lock()) {
            std::lock_guard lock(s->mutex);
            s->pieces.taken(size);
            s->wake.notify_all();
        }
    });
}

void CoalescedEvents::add(std::string_view text) {
    std::lock_guard order(order_);
    std::string out;
    {
        std::lock_guard lock(shared_->mutex);
        out = shared_->pieces.add(text, PieceCoalescer::Clock::now());
        shared_->wake.notify_all();
    }
    send(std::move(out));
}

bool CoalescedEvents::has_room() {
    std::lock_guard lock(shared_->mutex);
    const bool room = shared_->pieces.has_room();
    if (!room) shared_->refused = true;
    return room;
}

void CoalescedEvents::send_due() {
    std::lock_guard order(order_);
    std::string out;
    bool room_again = false;
    {
        std::lock_guard lock(shared_->mutex);
        const auto now = PieceCoalescer::Clock::now();
        if (auto due = shared_->pieces.due(); due && *due <= now) out = shared_->pieces.take(now);
        if (shared_->refused && shared_->pieces.has_room()) {
            shared_->refused = false;
            room_again = true;
        }
    }
    send(std::move(out));
    if (room_again && room_again_) room_again_();
}

void CoalescedEvents::finish() {
    timer_.request_stop();
    if (timer_.joinable()) timer_.join();
    std::lock_guard order(order_);
    for (;;) {
        std::string out;
        {
            // The last of the text goes whether or not the page has caught up: the stream's
            // reading is over, so what waits is all there is.
            std::lock_guard lock(shared_->mutex);
            out = shared_->pieces.take(PieceCoalescer::Clock::now());
        }
        if (out.empty()) return;
        send(std::move(out));
    }
}

void CoalescedEvents::run(std::stop_token stop) {
    std::unique_lock lock(shared_->mutex);
    PieceCoalescer& pieces = shared_->pieces;
    while (!stop.stop_requested()) {
        const auto due = pieces.due();
        if (!due) {
            // Waits for a piece, or for the page to take an event.
            shared_->wake.wait(lock, stop, [&] { return pieces.due().has_value(); });
            continue;
        }
        // A piece that comes meanwhile may send the text itself; send_due then finds nothing due.
        shared_->wake.wait_until(lock, stop, *due, [] { return false; });
        lock.unlock();
        send_due();
        lock.lock();
    }
}

namespace {

constexpr std::string_view COMMAND = "llm_stream";
constexpr std::size_t ERROR_TEXT_CHARS = 300;
// Enough bytes for 300 characters in any encoding, byte-order mark included.
constexpr std::size_t ERROR_BODY_BYTES = 4096;
// A reply still streaming when the whole-request limit runs out.
constexpr std::string_view TIME_LIMIT_TEXT = "模型回复超过 300 秒的时限，已停止接收";

Answer llm_stream(bridge::Call& call, const RelayConfig& config) {
    auto prepared = prepare_llm_request(call, config, COMMAND, true, config.llm_stream_timeout);
    if (!prepared) return std::unexpected(prepared.error());
    const std::string& event_id = *prepared->event_id;

    bridge::EventSink* events = call.events.get();
    std::string done_name, error_name;
    bool success = false;
    Utf8StreamDecoder decoder;
    std::optional<CoalescedEvents> chunks;
    auto wake = std::make_shared<TransferWake>();
    std::string error_body;
    std::optional<std::string> content_type;

    StreamHandlers handlers;
    handlers.on_head = [&](const ReplyHead& head) {
        done_name = "llm-done-" + event_id;
        error_name = "llm-error-" + event_id;
        success = head.status >= 200 && head.status <= 299;
        if (success && !chunks) {
            chunks.emplace(events, "llm-chunk-" + event_id, CoalescedEvents::LIMITS, [wake] { wake->resume(); });
        }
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
    handlers.has_room = [&] { return !chunks || chunks->has_room(); };
    handlers.wake = wake;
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
        const bool limit = outcome.error->timeout;
        emit_event(events, error_name, bridge::OrderedJson(limit ? std::string(TIME_LIMIT_TEXT) : outcome.error->text));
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
