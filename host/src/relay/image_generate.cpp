// image_generate: one picture from an image model, resent after 503 or 429, all of it under an
// overall time limit.
#include <thread>

#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/image_family.hpp"
#include "relay/image_reply.hpp"
#include "json/json.hpp"
#include "relay/remote_target.hpp"
#include "relay/request_headers.hpp"
#include "relay/url_rules.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "image_generate";
constexpr std::string_view LABEL = "图像生成模型";
// The 120 is fixed text; the limit applied is config.image_overall_limit.
constexpr std::string_view OVERALL_LIMIT_TEXT = "AI 配图超过 120 秒，已停止等待；请稍后重试或切换图像模型";
constexpr int ATTEMPTS = 3;

bool resent_after(long status) { return status == 503 || status == 429; }

// Both forms ask for the picture inline as base64, which saves the second fetch
// parse_image_response makes for a link. The virel form gives a ratio and a size class, the other
// form a size in pixels.
json::Json generation_body(const std::string& model, const std::string& prompt) {
    json::Json body = json::Json::object();
    body["model"] = model;
    body["prompt"] = prompt;
    if (is_virel_model(model)) {
        body["ratio"] = "3:4";
        body["return_base64"] = true;
        body["size"] = "1K";
    } else {
        body["response_format"] = "b64_json";
        body["size"] = "1024x1024";
    }
    return body;
}

// The attempts, their pauses and the reply reader, all before `deadline`.
Answer send_image_generation(const ClientSettings& settings, const HttpRequest& request,
                             const ImageReplyContext& context, const RelayConfig& config) {
    // Read without a check, so the caller must have set context.deadline, as image_generate does.
    const Clock::time_point deadline = *context.deadline;
    const auto overall = [] { return std::unexpected(std::string(OVERALL_LIMIT_TEXT)); };
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const bool last = attempt == ATTEMPTS - 1;
        // The body of a 503 or 429 is left unread while another attempt remains. On the last
        // attempt it is read, so that the server's own error text can reach parse_image_response.
        WholeOutcome reply =
            perform_whole(settings, request, [last](long status) { return last || !resent_after(status); });
        // Without a head the send itself failed. That ends the command at once: a resend follows a
        // 503 or 429 status, not a transport error.
        if (!reply.head) {
            if (reply.error && reply.error->deadline) return overall();
            return std::unexpected(describe_request_error(reply.error.value_or(TransportError{})));
        }
        if (!last && resent_after(reply.head->status)) {
            // Reached for attempts 0 and 1 only, so image_retry_pauses needs at least two entries.
            const Clock::time_point resume =
                Clock::now() + config.image_retry_pauses[static_cast<std::size_t>(attempt)];
            // A pause that would reach the deadline is cut off there and no further attempt is
            // made. With 2 seconds left and a pause of 5, this waits the 2 seconds and then
            // reports the overall limit.
            if (resume >= deadline) {
                std::this_thread::sleep_until(deadline);
                return overall();
            }
            std::this_thread::sleep_until(resume);
            continue;
        }
        auto picture = parse_image_response(LABEL, reply, context);
        if (!picture) {
            // The reader may have to download a linked picture under the same deadline, so running
            // out of time there gives the same overall text.
            if (picture.error().deadline) return overall();
            return std::unexpected(picture.error().text);
        }
        return bridge::OrderedJson(*std::move(picture));
    }
    return overall();  // not reached: the last attempt always goes to the reader
}

Answer image_generate(bridge::Call& call, const RelayConfig& config) {
    auto args = read_image_args(call.args, COMMAND, false);
    if (!args) return std::unexpected(args.error());

    ClientSettings limits;
    limits.connect_timeout = config.image_connect_timeout;
    limits.request_timeout = config.image_attempt_timeout;
    limits.http1_only = true;
    auto target = reach_remote(args->base_url, std::move(limits), config);
    if (!target) return std::unexpected(target.error());
    const RemoteUrl& base = target->url;
    auto url = append_url_path(base, "images/generations");
    if (!url) return std::unexpected(url.error());

    HttpRequest request;
    request.method = "POST";
    request.url = *url;
    HeaderList headers;
    (void)headers.set("content-type", "application/json");
    // A blank key sends no authorization header at all.
    if (!is_blank(args->api_key) && !headers.set("authorization", "Bearer " + args->api_key)) {
        // Nothing goes out: the key cannot stand in a header value.
        TransportError e;
        e.stage = TransportError::Stage::Build;
        e.text = std::string(BUILDER_ERROR);
        e.causes.push_back(std::string(INVALID_HEADER_VALUE));
        return std::unexpected(describe_request_error(e));
    }
    request.headers = headers.items();
    request.body = json::write_json(generation_body(args->model, args->prompt));

    ImageReplyContext context;
    context.config = &config;
    context.allow_loopback_links = is_loopback_host(base.host);
    // The clock starts once reach_remote has returned. The same time point goes to both users: the
    // client settings bound the attempts, the context bounds the pauses and a linked download.
    context.deadline = Clock::now() + config.image_overall_limit;
    target->client.deadline = context.deadline;
    return send_image_generation(target->client, request, context, config);
}

}  // namespace

void run_image_generate(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return image_generate(call, config); });
}

}  // namespace quorvel::relay
