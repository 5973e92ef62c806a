// fetch_text: one GET of a checked address; the body comes back as text whatever the status.
#include "wire/args.hpp"
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/reply_text.hpp"
#include "relay/url_rules.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "fetch_text";
constexpr std::string_view USER_AGENT = "Mozilla/5.0 (compatible; my-app-version-check/1.0)";

Answer fetch_text(bridge::Call& call, const RelayConfig& config) {
    auto text = bridge::read_text(call.args, "url", COMMAND);
    if (!text) return std::unexpected(text.error());
    auto url = validate_remote_url(*text);
    if (!url) return std::unexpected(url.error());

    ClientSettings settings = config.base_settings();
    settings.request_timeout = config.fetch_text_timeout;
    settings.user_agent = std::string(USER_AGENT);
    auto pinned = pin_dns(std::move(settings), *url, config.resolver);
    if (!pinned) return std::unexpected(pinned.error());

    HttpRequest request;
    request.url = *url;
    WholeOutcome reply = perform_whole(*pinned, request);
    if (reply.error) return std::unexpected(reply.error->text);
    return bridge::OrderedJson(decode_reply_text(reply.body, reply.head->header("content-type")));
}

}  // namespace

void run_fetch_text(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return fetch_text(call, config); });
}

}  // namespace quorvel::relay
