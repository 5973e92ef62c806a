// weread_call: relays one of three reading-service gateway APIs with the stored key.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "wire/args.hpp"
#include "wire/credential_store.hpp"
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "json/json.hpp"
#include "relay/reply_text.hpp"
#include "relay/request_headers.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view COMMAND = "weread_call";
constexpr std::string_view WEREAD_API_NAMES[] = {"/user/notebooks", "/review/list/mine", "/book/bookmarklist"};
constexpr std::string_view WEREAD_SKILL_VERSION = "1.0.4";
// Counted in characters by first_chars, not in bytes, so the cut cannot split a multi-byte
// character.
constexpr std::size_t ERROR_TEXT_CHARS = 300;

// Gives nothing when the code is missing, is not an integer or does not fit; the caller then
// treats the reply as a success. A code sent as the string "5" is therefore not seen as a failure.
std::optional<std::int64_t> error_code(const json::Json& reply) {
    const auto it = reply.find("errcode");
    if (it == reply.end()) return std::nullopt;
    // Unsigned values are kept out of this branch so that they meet the range check below.
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        // 9223372036854775807 still passes; one more gives nothing instead of wrapping to a
        // negative code.
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

// Arguments are checked first, then the credential store, then the network is used. Each failure
// returns its text at once, so nothing is sent without an accepted API name, an object of
// parameters and a stored key.
Answer weread_call(bridge::Call& call, bridge::CredentialStore* store, const RelayConfig& config,
                   std::string_view gateway_url) {
    auto api_name = bridge::read_text(call.args, "apiName", COMMAND);
    if (!api_name) return std::unexpected(api_name.error());
    auto params = bridge::read_json(call.args, "params", COMMAND);
    if (!params) return std::unexpected(params.error());

    // The match is exact, so a different letter case or a trailing slash is refused.
    if (std::find(std::begin(WEREAD_API_NAMES), std::end(WEREAD_API_NAMES), *api_name) == std::end(WEREAD_API_NAMES)) {
        return std::unexpected(std::string("不支持该微信读书接口"));
    }
    if (!params->is_object()) return std::unexpected(std::string("微信读书请求参数必须是对象"));
    // Refused up front because the assignments below would otherwise silently replace the caller's
    // values.
    if (params->contains("api_name") || params->contains("skill_version")) {
        return std::unexpected(std::string("请求参数不能覆盖协议字段"));
    }
    json::Json body = *params;
    body["api_name"] = *api_name;
    body["skill_version"] = std::string(WEREAD_SKILL_VERSION);

    if (store == nullptr) return std::unexpected(std::string("无法访问系统凭据库: 凭据库不可用"));
    // Opening is a separate step so that an unreachable store is reported differently from a key
    // that is missing or cannot be read.
    if (auto entry = store->open(bridge::WEREAD_ACCOUNT); !entry) {
        return std::unexpected("无法访问系统凭据库: " + entry.error().text);
    }
    auto key = store->get(bridge::WEREAD_ACCOUNT);
    if (!key) {
        // A missing key is something the user can put right, so it gets its own request to
        // configure one; other errors carry the store's text.
        if (key.error().kind == bridge::StoreError::NotFound)
            return std::unexpected(std::string("请先配置微信读书 API Key"));
        return std::unexpected("无法读取微信读书凭据: " + key.error().text);
    }

    auto gateway = parse_url(gateway_url);
    if (!gateway) return std::unexpected(std::string(BUILDER_ERROR));
    // Starts from the shared settings and replaces just the two time limits with this command's
    // own.
    ClientSettings settings = config.base_settings();
    settings.connect_timeout = config.weread_connect_timeout;
    settings.request_timeout = config.weread_timeout;

    HttpRequest request;
    request.method = "POST";
    request.url = *gateway;
    HeaderList headers;
    if (!headers.set("authorization", "Bearer " + *key)) {
        // The key cannot stand in a header: the request fails before anything is sent.
        TransportError e;
        e.stage = TransportError::Stage::Build;
        e.text = std::string(BUILDER_ERROR);
        e.causes.push_back(std::string(INVALID_HEADER_VALUE));
        return std::unexpected(describe_request_error(e));
    }
    (void)headers.set("content-type", "application/json");
    request.headers = headers.items();
    request.body = json::write_json(body);

    WholeOutcome reply = perform_whole(settings, request);
    if (reply.error) {
        // Without a head no reply had begun, so the full description with kind and causes is
        // given. With a head the failure came later, and its bare text is enough.
        if (!reply.head) return std::unexpected(describe_request_error(*reply.error));
        return std::unexpected(reply.error->text);
    }
    const std::string text = decode_reply_text(reply.body, reply.head->header("content-type"));
    const long status = reply.head->status;
    // The status is judged before the JSON is parsed, so an error page that is not JSON still
    // shows its status and first 300 characters.
    if (status < 200 || status > 299) {
        return std::unexpected("微信读书 HTTP " + status_text(status) + ": " +
                               std::string(first_chars(text, ERROR_TEXT_CHARS)));
    }
    auto value = json::read_json_text(text);
    if (!value) return std::unexpected("无法解析微信读书响应: " + value.error());
    // Other JSON, such as an array, skips these checks and is returned as it stands.
    if (value->is_object()) {
        // The field's mere presence, even as null, makes the reply an error. It is tested before
        // "errcode", so an upgrade message wins over an error code.
        if (const auto up = value->find("upgrade_info"); up != value->end()) {
            if (up->is_object()) {
                if (const auto msg = up->find("message"); msg != up->end() && msg->is_string()) {
                    return std::unexpected(msg->get<std::string>());
                }
            }
            return std::unexpected(std::string("微信读书接口协议需要升级"));
        }
        // Zero means success. With "errcode" -5 and "errmsg" "x" the page gets "x（-5）"; without a
        // string "errmsg" the fixed text takes its place.
        if (const auto code = error_code(*value); code && *code != 0) {
            const auto msg = value->find("errmsg");
            const std::string text_part =
                msg != value->end() && msg->is_string() ? msg->get<std::string>() : std::string("微信读书接口调用失败");
            return std::unexpected(text_part + "（" + std::to_string(*code) + "）");
        }
    }
    return bridge::OrderedJson(*value);
}

}  // namespace

void run_weread_call(bridge::Call& call, bridge::CredentialStore* store, const RelayConfig& config,
                     std::string_view gateway_url) {
    answer_call(call, [&] { return weread_call(call, store, config, gateway_url); });
}

}  // namespace quorvel::relay
