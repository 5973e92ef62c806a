#include "relay/image_reply.hpp"

#include "wire/records.hpp"
#include "relay/base64.hpp"
#include "json/json.hpp"
#include "relay/reply_text.hpp"
#include "relay/remote_target.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::size_t ERROR_TEXT_CHARS = 500;

// "at line L column C" of the end of the text's one value (surrounding white space left out).
std::string end_position(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r')) {
        --end;
    }
    std::size_t line = 1, line_start = 0;
    for (std::size_t k = 0; k < end; ++k) {
        if (text[k] == '\n') {
            ++line;
            line_start = k + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
}

// The one place the reply document is read. Its syntax is checked by the JSON layer's reader,
// so that every fault reads "{} at line {} column {}" like the relay's other replies; a
// document that is JSON but no image reply (a missing, repeated or mistyped field) is
// reported where its value ends.
std::expected<bridge::ImageEditResponse, std::string> read_reply_document(std::string_view text) {
    if (auto syntax = json::read_json_text(text); !syntax) return std::unexpected(syntax.error());
    auto doc = bridge::parse_image_edit_response(text);
    if (!doc) return std::unexpected(doc.error() + end_position(text));
    return doc;
}

ImageReplyFailure failure(std::string text, bool deadline = false) {
    return ImageReplyFailure{std::move(text), deadline};
}

std::expected<std::string, ImageReplyFailure> download(const std::string& link, const ImageReplyContext& context) {
    const RelayConfig& config = *context.config;
    ClientSettings limits;
    limits.deadline = context.deadline;
    auto target = reach_remote(link, std::move(limits), config, context.allow_loopback_links);
    if (!target) return std::unexpected(failure(target.error()));
    HttpRequest request;
    request.url = target->url;
    WholeOutcome got = perform_whole(target->client, request);
    if (got.error) return std::unexpected(failure(got.error->text, got.error->deadline));
    return "data:" + download_media_type(got.head->header("content-type")) + ";base64," + base64_encode(got.body);
}

}  // namespace

std::string download_media_type(const std::optional<std::string_view>& content_type) {
    if (!content_type) return "image/png";
    for (char ch : *content_type) {
        const auto c = static_cast<unsigned char>(ch);
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return "image/png";
    }
    return std::string(*content_type);
}

std::expected<std::string, ImageReplyFailure> parse_image_response(std::string_view label, const WholeOutcome& reply,
                                                                   const ImageReplyContext& context) {
    if (reply.error) return std::unexpected(failure(reply.error->text, reply.error->deadline));
    const std::string text = decode_reply_text(reply.body, reply.head->header("content-type"));
    const long status = reply.head->status;
    const std::string name(label);
    if (status < 200 || status > 299) {
        return std::unexpected(
            failure(name + " HTTP " + status_text(status) + ": " + std::string(first_chars(text, ERROR_TEXT_CHARS))));
    }
    auto doc = read_reply_document(text);
    if (!doc) return std::unexpected(failure("无法解析" + name + "响应: " + doc.error()));
    if (doc->data.empty()) return std::unexpected(failure(name + "未返回图片"));
    const bridge::ImageEditData& first = doc->data.front();
    if (first.b64_json) return "data:image/png;base64," + *first.b64_json;
    if (first.url) return download(*first.url, context);
    return std::unexpected(failure(name + "响应不含图片数据"));
}

}  // namespace quorvel::relay
