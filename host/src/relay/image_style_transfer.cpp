// image_style_transfer: redraws a picture with an image model, by a JSON request for the
// virel family and a multipart upload for every other model.
#include "relay/base64.hpp"
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/image_family.hpp"
#include "relay/image_reply.hpp"
#include "json/json.hpp"
#include "relay/request_headers.hpp"
#include "relay/remote_target.hpp"
#include "relay/url_rules.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "image_style_transfer";

struct SourceType {
    std::string media_type;
    std::string extension;
};

// From the data URL's header, the text before its first ",".
SourceType source_type(std::string_view header) {
    // Without the "data:" prefix nothing is known about the picture, so WebP is assumed. For
    // "data:image/jpeg;base64" the steps below drop 5 characters, cut at the ";" and compare
    // "image/jpeg", which gives the extension "jpg".
    if (!header.starts_with("data:")) return {"image/webp", "webp"};
    std::string_view type = header.substr(5);
    type = type.substr(0, type.find(';'));
    if (type == "image/jpeg") return {"image/jpeg", "jpg"};
    if (type == "image/png") return {"image/png", "png"};
    // Other types keep their own name but get the "webp" extension: image/gif is sent as
    // "source.webp" with type image/gif. An empty type also passes through here and is refused
    // later by is_mime_type.
    return {std::string(type), "webp"};
}

// True for a non-empty run of the characters HTTP allows in a token: letters, digits and the
// listed marks. Spaces, slashes, semicolons, quotes and control characters fail it.
bool is_token(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// type "/" subtype, then optional "; name=value" parameters (value a token or quoted string).
bool is_mime_type(std::string_view s) {
    const std::size_t semi = s.find(';');
    // When there is no ";", semi is npos and substr takes the whole text.
    const std::string_view essence = s.substr(0, semi);
    const std::size_t slash = essence.find('/');
    if (slash == std::string_view::npos || !is_token(essence.substr(0, slash)) ||
        !is_token(essence.substr(slash + 1))) {
        return false;
    }
    // From here on rest is empty or starts with ";", which each round of the loop relies on when
    // it removes one character. In "text/plain; a=b" the round leaves "a=b", checks "a", then "b",
    // and ends with rest empty.
    std::string_view rest = semi == std::string_view::npos ? std::string_view() : s.substr(semi);
    while (!rest.empty()) {
        rest.remove_prefix(1);  // ';'
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t eq = rest.find('=');
        // This also refuses a trailing ";" since no "=" follows it, and a parameter without a
        // value, since the name would then run over the next ";" and fail as a token.
        if (eq == std::string_view::npos || !is_token(rest.substr(0, eq))) return false;
        rest.remove_prefix(eq + 1);
        if (!rest.empty() && rest.front() == '"') {
            // Starts behind the opening quote. A backslash skips the character after it, so an
            // escaped quote does not end the value; a skip past the end counts as unterminated.
            std::size_t i = 1;
            while (i < rest.size() && rest[i] != '"') i += rest[i] == '\\' ? 2u : 1u;
            if (i >= rest.size()) return false;
            rest.remove_prefix(i + 1);
        } else {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            if (!is_token(rest.substr(0, end))) return false;
            rest.remove_prefix(end);
        }
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // After a value only the end or another ";" may follow, which restores the loop's
        // condition on rest.
        if (!rest.empty() && rest.front() != ';') return false;
    }
    return true;
}

Answer image_style_transfer(bridge::Call& call, const RelayConfig& config) {
    auto args = read_image_args(call.args, COMMAND, true);
    if (!args) return std::unexpected(args.error());
    const std::string& model = args->model;
    const std::string& data_url = args->image_data_url;
    const std::string& prompt = args->prompt;

    ClientSettings limits;
    limits.request_timeout = config.restyle_timeout;
    auto target = reach_remote(args->base_url, std::move(limits), config);
    if (!target) return std::unexpected(target.error());

    // One test picks the endpoint, the body format and the label used in messages, so the three
    // stay in step.
    const bool virel = is_virel_model(model);
    HttpRequest request;
    request.method = "POST";
    std::string_view label;
    if (virel) {
        label = "Virel 图像模型";
        auto url = append_url_path(target->url, "images/generations");
        if (!url) return std::unexpected(url.error());
        request.url = *url;
        json::Json extra = json::Json::object();
        // The data URL goes out as received, without being split or decoded; the checks on its
        // form belong to the multipart branch.
        extra["image"] = json::Json::array({data_url});
        extra["response_format"] = "b64_json";
        json::Json body = json::Json::object();
        body["extra_body"] = std::move(extra);
        body["model"] = model;
        body["prompt"] = prompt;
        body["size"] = "1K";
        request.headers.push_back(Header{"content-type", "application/json"});
        request.body = json::write_json(body);
    } else {
        label = "图像模型";
        const std::size_t comma = data_url.find(',');
        // The comma divides the header, which names the type, from the base64 data, so without one
        // neither part can be found.
        if (comma == std::string::npos) return std::unexpected(std::string("图片 Data URL 格式无效"));
        const SourceType type = source_type(std::string_view(data_url).substr(0, comma));
        auto bytes = base64_decode(std::string_view(data_url).substr(comma + 1));
        if (!bytes) return std::unexpected("图片解码失败: " + bytes.error());
        // The type comes from the caller's data URL and becomes the type of the form part, so it
        // is checked before the form is built. "data:;base64,..." fails here with an empty type.
        if (!is_mime_type(type.media_type)) return std::unexpected(std::string(BUILDER_ERROR));
        request.form.push_back(FormPart{"model", model, std::nullopt, std::nullopt});
        request.form.push_back(FormPart{"prompt", prompt, std::nullopt, std::nullopt});
        request.form.push_back(FormPart{"response_format", "b64_json", std::nullopt, std::nullopt});
        // The picture is uploaded as decoded bytes under a file name, unlike the three plain text
        // fields before it.
        request.form.push_back(FormPart{"image", *std::move(bytes), "source." + type.extension, type.media_type});
        auto url = append_url_path(target->url, "images/edits");
        if (!url) return std::unexpected(url.error());
        request.url = *url;
    }
    if (!is_blank(args->api_key)) {
        // Checked by hand because the header is added straight to the request, whose headers go
        // out exactly as listed. A blank key adds no header.
        if (!is_header_value("Bearer " + args->api_key)) return std::unexpected(std::string(BUILDER_ERROR));
        request.headers.push_back(Header{"authorization", "Bearer " + args->api_key});
    }

    // The picture a reply links to is fetched within the command's own limit.
    ImageReplyContext context;
    context.config = &config;
    context.allow_loopback_links = is_loopback_host(target->url.host);
    // Taken before the request is sent, so the time it uses counts against a linked download: with
    // a limit of 100 seconds and a reply after 70, the download has 30 left.
    context.deadline = Clock::now() + config.restyle_timeout;
    WholeOutcome reply = perform_whole(target->client, request);
    // parse_image_response reads the head without checking it, so an exchange that has none must
    // end here.
    if (!reply.head) return std::unexpected(reply.error ? reply.error->text : std::string(BUILDER_ERROR));
    auto picture = parse_image_response(label, reply, context);
    // Only the text is passed on; this command has no separate message for a deadline that ran
    // out.
    if (!picture) return std::unexpected(picture.error().text);
    return bridge::OrderedJson(*std::move(picture));
}

}  // namespace

void run_image_style_transfer(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return image_style_transfer(call, config); });
}

}  // namespace quorvel::relay
