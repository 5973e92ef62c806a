// llm_call: one language-model request, the whole reply text as the answer.
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/llm_request.hpp"
#include "relay/reply_text.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "llm_call";
constexpr std::size_t ERROR_TEXT_CHARS = 500;

// Prepares, sends and decodes in turn, and the first failure becomes the error text of the answer.
// The false argument means no eventId is read.
Answer llm_call(bridge::Call& call, const RelayConfig& config) {
    auto prepared = prepare_llm_request(call, config, COMMAND, false, config.llm_call_timeout);
    if (!prepared) return std::unexpected(prepared.error());
    WholeOutcome reply = perform_whole(prepared->client, prepared->request);
    // Must come before the lines below, which use reply.head without testing it.
    if (reply.error) return std::unexpected(reply.error->text);

    std::string text = decode_reply_text(reply.body, reply.head->header("content-type"));
    const long status = reply.head->status;
    // Any status outside 200 to 299 is an error that quotes only the start of the reply; otherwise
    // the whole text is the answer.
    if (status < 200 || status > 299) {
        return std::unexpected("HTTP " + status_text(status) + ": " + std::string(first_chars(text, ERROR_TEXT_CHARS)));
    }
    return bridge::OrderedJson(std::move(text));
}

}  // namespace

void run_llm_call(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return llm_call(call, config); });
}

}  // namespace quorvel::relay
