// fetch_text: one GET of a checked address; the body comes back as text whatever the status.
#include "wire/args.hpp"
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/reply_text.hpp"
#include "relay/remote_target.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "fetch_text";
constexpr std::string_view USER_AGENT = "Mozilla/5.0 (compatible; my-app-version-check/1.0)";

// A bad argument, a refused address and a failed transfer each become the error text that
// answer_call rejects with.
Answer fetch_text(bridge::Call& call, const RelayConfig& config) {
    auto text = bridge::read_text(call.args, "url", COMMAND);
    if (!text) return std::unexpected(text.error());
    ClientSettings limits;
    limits.request_timeout = config.fetch_text_timeout;
    limits.user_agent = std::string(USER_AGENT);
    // The limits are moved into the target, so the request below must run with the target's client
    // settings.
    auto target = reach_remote(*text, std::move(limits), config);
    if (!target) return std::unexpected(target.error());

    HttpRequest request;
    request.url = target->url;
    WholeOutcome reply = perform_whole(target->client, request);
    // This check must come before the head is read: perform_stream promises a head only when there
    // is no error.
    if (reply.error) return std::unexpected(reply.error->text);
    return bridge::OrderedJson(decode_reply_text(reply.body, reply.head->header("content-type")));
}

}  // namespace

// The lambda borrows the call and the configuration, which is fine because answer_call runs it
// before returning.
void run_fetch_text(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return fetch_text(call, config); });
}

}  // namespace quorvel::relay
