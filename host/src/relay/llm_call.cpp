// llm_call: one language-model request, the whole reply text as the answer.
#include "bridge/args.hpp"
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/json_wire.hpp"
#include "relay/reply_text.hpp"
#include "relay/request_headers.hpp"
#include "relay/url_rules.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "llm_call";
constexpr std::size_t ERROR_TEXT_CHARS = 500;

Answer llm_call(bridge::Call& call, const RelayConfig& config) {
    auto url_text = bridge::read_text(call.args, "url", COMMAND);
    if (!url_text) return std::unexpected(url_text.error());
    auto api_key = bridge::read_optional_text(call.args, "apiKey", COMMAND);
    if (!api_key) return std::unexpected(api_key.error());
    auto body_text = bridge::read_text(call.args, "body", COMMAND);
    if (!body_text) return std::unexpected(body_text.error());
    auto extra = bridge::read_optional_text_object(call.args, "extraHeaders", COMMAND);
    if (!extra) return std::unexpected(extra.error());

    auto url = validate_remote_url(*url_text);
    if (!url) return std::unexpected(url.error());
    auto body = read_json_text(*body_text);
    if (!body) return std::unexpected(body.error());

    ClientSettings settings = config.base_settings();
    settings.request_timeout = config.llm_call_timeout;
    auto pinned = pin_dns(std::move(settings), *url, config.resolver);
    if (!pinned) return std::unexpected(pinned.error());

    auto headers = llm_headers(*api_key, *extra);
    if (!headers) return std::unexpected(headers.error());

    HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.headers = *std::move(headers);
    request.body = write_json(*body);
    WholeOutcome reply = perform_whole(*pinned, request);
    if (reply.error) return std::unexpected(reply.error->text);

    std::string text = decode_reply_text(reply.body, reply.head->header("content-type"));
    const long status = reply.head->status;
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
