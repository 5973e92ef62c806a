// payment_create_order / payment_get_order: relays tipping orders to the payment service.
#include "wire/args.hpp"
#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "json/json.hpp"
#include "relay/reply_text.hpp"
#include "relay/request_headers.hpp"
#include "relay/remote_target.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::size_t ERROR_TEXT_CHARS = 300;
constexpr std::size_t MAX_ORDER_ID = 128;

// The id is pasted into a URL path unescaped, so only ASCII letters, digits, "_" and "-" pass:
// "a/b" and "a?b" are refused, since they would change which resource is asked for.
bool is_order_id(std::string_view id) {
    if (id.empty() || id.size() > MAX_ORDER_ID) return false;
    for (char c : id) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The service's reply: its JSON for a 2xx status, else its message.
Answer payment_response_json(const WholeOutcome& reply) {
    // An error that arrives together with a head ends up here, and its text wins over whatever
    // part of the body came. An error without a head must be handled by the caller, because the
    // lines below dereference `head`.
    if (reply.error) return std::unexpected(reply.error->text);
    const std::string text = decode_reply_text(reply.body, reply.head->header("content-type"));
    const long status = reply.head->status;
    // Parsed before the status is looked at because both outcomes use the value; a failed parse is
    // an error of its own only for a 2xx reply.
    auto value = json::read_json_text(text);
    if (status >= 200 && status <= 299) {
        if (!value) return std::unexpected("无法解析支付服务响应: " + value.error());
        return bridge::OrderedJson(*value);
    }
    std::string message;
    // Only a string "error" member is taken as the message. With {"error":{"code":1}}, or a body
    // that is not JSON, the start of the raw text is shown instead.
    if (value && value->is_object() && value->contains("error") && (*value)["error"].is_string()) {
        message = (*value)["error"].get<std::string>();
    } else {
        message = std::string(first_chars(text, ERROR_TEXT_CHARS));
    }
    return std::unexpected("支付服务 HTTP " + status_text(status) + ": " + message);
}

// Validate, join, pin and send; the reply goes to payment_response_json.
Answer send_to_payment_service(const std::string& base_text, std::string_view path, HttpRequest request,
                               const RelayConfig& config) {
    ClientSettings limits;
    limits.connect_timeout = config.payment_connect_timeout;
    limits.request_timeout = config.payment_timeout;
    // `allow_loopback` is left at its default of true, so a payment service on the local machine
    // can be reached.
    auto target = reach_remote(base_text, std::move(limits), config);
    if (!target) return std::unexpected(target.error());
    // Joined onto the checked URL, not the raw text, so the host stays the one the client is
    // pinned to. A base path of "/pay/" gives "/pay/api/payments/orders".
    auto joined = append_url_path(target->url, path);
    if (!joined) return std::unexpected(joined.error());

    request.url = *joined;
    WholeOutcome reply = perform_whole(target->client, request);
    if (reply.error && !reply.head) return std::unexpected(describe_request_error(*reply.error));
    return payment_response_json(reply);
}

Answer create_order(bridge::Call& call, const RelayConfig& config) {
    constexpr std::string_view COMMAND = "payment_create_order";
    auto base = bridge::read_text(call.args, "baseUrl", COMMAND);
    if (!base) return std::unexpected(base.error());
    auto provider = bridge::read_text(call.args, "provider", COMMAND);
    if (!provider) return std::unexpected(provider.error());
    auto amount = bridge::read_text(call.args, "amount", COMMAND);
    if (!amount) return std::unexpected(amount.error());
    // Checked after all three arguments are read, so a missing amount is reported before an
    // unsupported provider.
    if (*provider != "alipay" && *provider != "wechat") return std::unexpected(std::string("不支持的支付方式"));

    json::Json body = json::Json::object();
    // The amount is forwarded as the text it was read as, never passing through a floating-point
    // number that could alter its digits.
    body["amount"] = *amount;
    body["provider"] = *provider;
    HttpRequest request;
    request.method = "POST";
    request.headers.push_back(Header{"content-type", "application/json"});
    request.body = json::write_json(body);
    return send_to_payment_service(*base, "api/payments/orders", std::move(request), config);
}

Answer get_order(bridge::Call& call, const RelayConfig& config) {
    constexpr std::string_view COMMAND = "payment_get_order";
    auto base = bridge::read_text(call.args, "baseUrl", COMMAND);
    if (!base) return std::unexpected(base.error());
    auto order_id = bridge::read_text(call.args, "orderId", COMMAND);
    if (!order_id) return std::unexpected(order_id.error());
    // Must come before the id is joined into the path below.
    if (!is_order_id(*order_id)) return std::unexpected(std::string("支付订单号格式无效"));
    return send_to_payment_service(*base, "api/payments/orders/" + *order_id, HttpRequest{}, config);
}

}  // namespace

void run_payment_create_order(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return create_order(call, config); });
}

void run_payment_get_order(bridge::Call& call, const RelayConfig& config) {
    answer_call(call, [&] { return get_order(call, config); });
}

}  // namespace quorvel::relay
