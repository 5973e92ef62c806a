/*
 * Turns a call's arguments into a request ready to send, stopping at the first step that fails and
 * returning its error text. The arguments are read first, then the body is parsed, the address is
 * reached and the headers are built. The client settings and the URL in the result come from the
 * same target, so they belong together when the request is sent.
 */
#include "relay/llm_request.hpp"

#include "wire/args.hpp"
#include "json/json.hpp"
#include "relay/request_headers.hpp"
#include "relay/remote_target.hpp"
#include "relay/url_rules.hpp"

namespace quorvel::relay {

std::expected<LlmRequest, std::string> prepare_llm_request(bridge::Call& call, const RelayConfig& config,
                                                           std::string_view command, bool reads_event_id,
                                                           Millis timeout) {
    auto url_text = bridge::read_text(call.args, "url", command);
    if (!url_text) return std::unexpected(url_text.error());
    auto api_key = bridge::read_optional_text(call.args, "apiKey", command);
    if (!api_key) return std::unexpected(api_key.error());
    auto body_text = bridge::read_text(call.args, "body", command);
    if (!body_text) return std::unexpected(body_text.error());
    // Stays empty unless reads_event_id is true, so a caller that passed false must not
    // dereference it in the result.
    std::optional<std::string> event_id;
    if (reads_event_id) {
        auto id = bridge::read_text(call.args, "eventId", command);
        if (!id) return std::unexpected(id.error());
        event_id = *std::move(id);
    }
    auto extra = bridge::read_optional_text_object(call.args, "extraHeaders", command);
    if (!extra) return std::unexpected(extra.error());

    auto body = json::read_json_text(*body_text);
    if (!body) {
        // A bad address is told before a bad body; nothing is resolved for a body that cannot go.
        if (auto url = validate_remote_url(*url_text); !url) return std::unexpected(url.error());
        return std::unexpected(body.error());
    }
    ClientSettings limits;
    limits.request_timeout = timeout;
    auto target = reach_remote(*url_text, std::move(limits), config);
    if (!target) return std::unexpected(target.error());

    auto headers = llm_headers(*api_key, *extra);
    if (!headers) return std::unexpected(headers.error());

    LlmRequest out{std::move(target->client), HttpRequest{}, std::move(event_id)};
    out.request.method = "POST";
    out.request.url = std::move(target->url);
    out.request.headers = *std::move(headers);
    // The body sent is written from the parsed value, not copied from the argument's own text.
    out.request.body = json::write_json(*body);
    return out;
}

}  // namespace quorvel::relay
