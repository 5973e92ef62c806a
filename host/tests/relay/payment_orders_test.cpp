// payment_create_order and payment_get_order: requests and the reading of the service's reply.
#include <gtest/gtest.h>

#include "relay/commands.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace quorvel::relay {
namespace {

using testing::make_call;
using testing::MockServer;
using testing::Script;
using Json = nlohmann::json;

// Runs the command to its end and checks that it replied exactly once, so a caller can read
// value() or rejection() straight away. The log is shared and stays valid after the call object is
// gone.
std::shared_ptr<testing::CallLog> create(Json args) {
    auto t = make_call("payment_create_order", std::move(args));
    run_payment_create_order(t.call, testing::test_config());
    EXPECT_EQ(t.log->replies(), 1u);
    return t.log;
}

std::shared_ptr<testing::CallLog> get(Json args) {
    auto t = make_call("payment_get_order", std::move(args));
    run_payment_get_order(t.call, testing::test_config());
    EXPECT_EQ(t.log->replies(), 1u);
    return t.log;
}

TEST(PaymentCreateOrder, PostsTheExactBody) {
    MockServer server;
    server.push(Script::reply(200, R"({"orderId":"o-1","qrCode":"weixin://x","amount":"9.90"})"));
    // The base URL ends in two slashes, yet the request line below has a single one before "api":
    // trailing slashes must be dropped before the path is joined.
    auto log = create({{"baseUrl", server.url("//")}, {"provider", "alipay"}, {"amount", "9.90"}});
    EXPECT_EQ(log->value(), bridge::OrderedJson::parse(R"({"amount":"9.90","orderId":"o-1","qrCode":"weixin://x"})"));
    const auto req = server.requests().at(0);
    // The whole head is compared as one string, so an added, renamed or reordered header fails the
    // test. 37 is the byte count of the body checked below.
    EXPECT_EQ(req.raw_head,
              "POST /api/payments/orders HTTP/1.1\r\n"
              "Host: " +
                  server.authority() +
                  "\r\n"
                  "Accept: */*\r\n"
                  "content-type: application/json\r\n"
                  "Content-Length: 37\r\n");
    EXPECT_EQ(req.body, R"({"amount":"9.90","provider":"alipay"})");
}

TEST(PaymentCreateOrder, SendsAnyAmountUnchanged) {
    // The amount is carried as text and never parsed as a number: letters, a negative, an exponent
    // and the empty string must all reach the service as given.
    for (std::string amount : {"abc", "-1", "1e3", ""}) {
        // A fresh server for each amount keeps requests().at(0) pointing at this pass's request.
        MockServer server;
        server.push(Script::reply(200, "null"));
        // A body of "null" is valid JSON, so it counts as a successful reply with a null value,
        // not as a missing one.
        EXPECT_TRUE(create({{"baseUrl", server.url()}, {"provider", "wechat"}, {"amount", amount}})->value().is_null());
        // The expected body is pasted together without escaping, which works because none of these
        // amounts holds a quote or a backslash.
        EXPECT_EQ(server.requests().at(0).body, R"({"amount":")" + amount + R"(","provider":"wechat"})");
    }
}

TEST(PaymentCreateOrder, ChecksTheProviderFirst) {
    // The match is exact: a capital letter or a space at either end is enough for refusal. The
    // base URL here would be refused too, as the next check shows, so getting the provider message
    // proves that the provider is looked at first.
    for (std::string provider : {"Alipay", " alipay", "wechat ", "paypal", ""}) {
        EXPECT_EQ(create({{"baseUrl", "http://example.com"}, {"provider", provider}, {"amount", "1"}})->rejection(),
                  "不支持的支付方式");
    }
    EXPECT_EQ(create({{"baseUrl", "http://example.com"}, {"provider", "alipay"}, {"amount", "1"}})->rejection(),
              "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址");
    // With an acceptable URL and provider, the missing amount is the only thing left to complain
    // about. Only the start of the message is pinned.
    EXPECT_TRUE(create({{"baseUrl", "https://pay.test"}, {"provider", "alipay"}})
                    ->rejection()
                    .starts_with("invalid args `amount` for command `payment_create_order`"));
}

TEST(PaymentGetOrder, AppliesTheOrderIdRuleFirst) {
    const std::string ok128(128, 'a');
    // One character over the limit of 128, then empty, then characters that would change or need
    // escaping in a URL path. The base URL is one that is refused elsewhere, so this message shows
    // that the id is checked before it.
    for (std::string id : {std::string(129, 'a'), std::string(), std::string("a.b"), std::string("a b"),
                           std::string("a/b"), std::string("a%20"), std::string("订单")}) {
        EXPECT_EQ(get({{"baseUrl", "http://example.com"}, {"orderId", id}})->rejection(), "支付订单号格式无效") << id;
    }
    // The longest permitted id, and one with a leading dash, an underscore, digits and both letter
    // cases. Both must appear in the request path unchanged.
    for (std::string id : {ok128, std::string("-A_z-09")}) {
        MockServer server;
        server.push(Script::reply(200, R"({"status":"pending"})"));
        EXPECT_EQ(get({{"baseUrl", server.url("/")}, {"orderId", id}})->value(),
                  bridge::OrderedJson::parse(R"({"status":"pending"})"));
        // Unlike the POST, this request has no content-type or Content-Length line.
        EXPECT_EQ(server.requests().at(0).raw_head, "GET /api/payments/orders/" + id +
                                                        " HTTP/1.1\r\n"
                                                        "Host: " +
                                                        server.authority() +
                                                        "\r\n"
                                                        "Accept: */*\r\n");
    }
}

TEST(PaymentResponseJson, ReadsTheReply) {
    std::string html(1000, 'h');
    // An empty error means that the reply must succeed and give back the body as its value.
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> error;
    };
    // A 2xx body must be exactly one JSON value; in "{} x" the stray x is the fourth character,
    // hence column 4. For other statuses a string under "error" is used, even an empty one; a
    // number there, or a body that is no object, falls back to the raw text, cut to 300 characters
    // for the long page. That text is not trimmed, so " x " leaves two spaces after the colon.
    const std::vector<Case> cases = {
        {200, "", "无法解析支付服务响应: EOF while parsing a value at line 1 column 0"},
        {200, "{} x", "无法解析支付服务响应: trailing characters at line 1 column 4"},
        {200, "null", std::nullopt},
        {201, " [1,\"a\"] ", std::nullopt},
        {404, R"({"error":"订单不存在"})", "支付服务 HTTP 404 Not Found: 订单不存在"},
        {500, html, "支付服务 HTTP 500 Internal Server Error: " + html.substr(0, 300)},
        {400, R"({"error":5})", R"(支付服务 HTTP 400 Bad Request: {"error":5})"},
        {400, R"({"error":""})", "支付服务 HTTP 400 Bad Request: "},
        {400, R"(["error"])", R"(支付服务 HTTP 400 Bad Request: ["error"])"},
        {302, "", "支付服务 HTTP 302 Found: "},
        {599, " x ", "支付服务 HTTP 599 <unknown status code>:  x "},
    };
    for (const auto& c : cases) {
        MockServer server;
        // Every reply carries a Location header, but it matters for the 302 row: the redirect must
        // be reported as an error, not followed.
        server.push(Script::reply(c.status, c.body, {{"Location", "/x"}}));
        auto log = get({{"baseUrl", server.url()}, {"orderId", "o1"}});
        if (c.error) {
            EXPECT_EQ(log->rejection(), *c.error) << c.body;
        } else {
            // Both sides are parsed again, so the spaces around the array in the 201 row do not
            // count as a difference.
            EXPECT_EQ(Json::parse(log->value().dump()), Json::parse(c.body)) << c.body;
        }
    }
}

TEST(PaymentResponseJson, TimeOuts) {
    {
        MockServer server;
        // The server stays silent for three seconds, so the request limit in the test
        // configuration has to be shorter than that.
        server.push(Script().pause(Millis{3000}));
        const std::string error = get({{"baseUrl", server.url()}, {"orderId", "o1"}})->rejection();
        EXPECT_TRUE(error.starts_with("请求超时: error sending request for url (" +
                                      server.url("/api/payments/orders/o1") + ")"))
            << error;
    }
    {
        MockServer server;
        // Here the status and the first body byte arrive before the stall, so the failure falls in
        // reading the body and gives a different message from the one above.
        server.push(Script::head(200, 20).send("{").pause(Millis{3000}));
        EXPECT_EQ(get({{"baseUrl", server.url()}, {"orderId", "o1"}})->rejection(), "error decoding response body");
    }
}

}  // namespace
}  // namespace quorvel::relay
