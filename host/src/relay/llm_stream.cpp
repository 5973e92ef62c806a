// llm_stream: relays a chat completion's reply body to the page frame by frame as events.
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/event_names.hpp"
#include "relay/http_client.hpp"
#include "relay/llm_request.hpp"
#include "relay/reply_text.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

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
    std::string chunk_name, done_name, error_name;
    bool success = false;
    Utf8StreamDecoder decoder;
    std::string error_body;
    std::optional<std::string> content_type;

    StreamHandlers handlers;
    handlers.on_head = [&](const ReplyHead& head) {
        chunk_name = "llm-chunk-" + event_id;
        done_name = "llm-done-" + event_id;
        error_name = "llm-error-" + event_id;
        success = head.status >= 200 && head.status <= 299;
        if (auto ct = head.header("content-type")) content_type = std::string(*ct);
        return true;
    };
    handlers.on_data = [&](std::string_view frame) {
        if (success) {
            emit_event(events, chunk_name, bridge::OrderedJson(decoder.feed(frame)));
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
    // A character cut off by the end of the body is replaced, not lost.
    if (std::string rest = decoder.finish(); !rest.empty()) emit_event(events, chunk_name, bridge::OrderedJson(rest));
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
