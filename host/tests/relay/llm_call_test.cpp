// llm_call: the one-shot relay's request, result and error texts.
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

// Runs one call to its end and checks what holds for each test here: exactly one reply is in the
// log when run_llm_call returns, and no event was emitted. The log is shared, so it outlives the
// call object.
std::shared_ptr<testing::CallLog> call_llm(Json args, const RelayConfig& config = testing::test_config()) {
    auto t = make_call("llm_call", std::move(args));
    run_llm_call(t.call, config);
    EXPECT_EQ(t.log->replies(), 1u);
    EXPECT_TRUE(t.log->events().empty());
    return t.log;
}

// The body is passed as JSON text, not as an object, and is unsorted with odd number forms so that
// rewriting shows. Keys in extra replace the defaults, which lets a test swap the body too.
Json args_for(const MockServer& server, Json extra = Json::object()) {
    Json a = {{"url", server.url("/v1/chat/completions?x=1")}, {"body", R"({"b":1,"a":[1.50,1e2,-0,"\u4e2d"]})"}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
}

TEST(LlmCall, SendsTheExactRequestAndAnswersTheBody) {
    MockServer server;
    server.push(Script::reply(200, "{\"choices\":[]}", {{"Content-Type", "application/json"}}));
    auto log = call_llm(args_for(server, {{"apiKey", "k"}, {"extraHeaders", {{"X-Trace", "t1"}}}}));
    EXPECT_EQ(log->value(), "{\"choices\":[]}");
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const std::string body = "{\"a\":[1.5,100.0,-0.0,\"中\"],\"b\":1}";
    // Comparing the raw head pins the order, spelling and number of the headers, and that the
    // query string survives. X-Trace goes out in lower case.
    EXPECT_EQ(reqs[0].raw_head,
              "POST /v1/chat/completions?x=1 HTTP/1.1\r\n"
              "Host: " +
                  server.authority() +
                  "\r\n"
                  "Accept: */*\r\n"
                  "content-type: application/json\r\n"
                  "authorization: Bearer k\r\n"
                  "x-trace: t1\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n");
    EXPECT_EQ(reqs[0].body, body);
}

TEST(LlmCall, NoKeyMeansNoAuthorizationAndAnEmptyKeyABareBearer) {
    // A null key counts as no key. An empty one still sends the header, with the space after
    // Bearer kept.
    for (const auto& [extra, expected] : std::vector<std::pair<Json, std::optional<std::string>>>{
             {Json::object(), std::nullopt}, {{{"apiKey", nullptr}}, std::nullopt}, {{{"apiKey", ""}}, "Bearer "}}) {
        MockServer server;
        server.push(Script::reply(200, "ok"));
        auto log = call_llm(args_for(server, extra));
        EXPECT_EQ(log->value(), "ok");
        EXPECT_EQ(server.requests().at(0).header("authorization"), expected);
    }
}

// Some HTTP clients announce a large body with an Expect header and wait for a 100 reply first; a
// 2 MiB body shows that this does not happen here.
TEST(LlmCall, ALargeBodyGoesOutWithoutWaitingForContinue) {
    MockServer server;
    server.push(Script::reply(200, "ok"));
    const std::string big(2 << 20, 'x');
    auto log = call_llm(args_for(server, {{"body", Json(big).dump()}}));
    EXPECT_EQ(log->value(), "ok");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].count("expect"), 0u);
    // Dumping the string adds its two quotes, hence the 2 extra bytes.
    EXPECT_EQ(server.requests()[0].body.size(), big.size() + 2);
}

// The cut counts characters, not bytes: each 汉 takes three bytes, so 800 of them are 2400 bytes
// and the error keeps the first 1500.
TEST(LlmCall, StatusOutside2xxIsAnErrorWithTheFirst500Characters) {
    std::string chinese;
    for (int i = 0; i < 800; ++i) chinese += "汉";
    std::string chinese500;
    for (int i = 0; i < 500; ++i) chinese500 += "汉";
    struct Case {
        int status;
        std::string body;
        std::string error;
    };
    // An empty body still leaves the colon and space at the end, and a status without a known
    // reason phrase gets a placeholder.
    const std::vector<Case> cases = {
        {503, chinese, "HTTP 503 Service Unavailable: " + chinese500},
        {500, "", "HTTP 500 Internal Server Error: "},
        {302, "see there", "HTTP 302 Found: see there"},
        {599, "x", "HTTP 599 <unknown status code>: x"},
    };
    for (const auto& c : cases) {
        MockServer server;
        server.push(Script::reply(c.status, c.body, {{"Location", "/elsewhere"}}));
        EXPECT_EQ(call_llm(args_for(server))->rejection(), c.error);
        // A single request shows that the Location header was not followed and the call was not
        // retried.
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// The reply is sent raw, without a Content-Length. The call must resolve with an empty string, not
// null.
TEST(LlmCall, A204WithNoBodyIsAnEmptyText) {
    MockServer server;
    server.push(Script().send("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(call_llm(args_for(server))->value(), "");
}

TEST(LlmCall, DecodesTheDeclaredCharset) {
    MockServer server;
    // D6 D0 and CE C4 are the two characters in GBK; the value handed back is UTF-8.
    server.push(Script::reply(200, "\xD6\xD0\xCE\xC4", {{"Content-Type", "text/plain; charset=GBK"}}));
    EXPECT_EQ(call_llm(args_for(server))->value(), "中文");
}

// The pauses outlast the limit in the test config. Before the head has arrived, the error is the
// send text with the full address, query included.
TEST(LlmCall, TimeLimitBeforeAndAfterTheHead) {
    {
        MockServer server;
        server.push(Script().pause(Millis{3000}));
        EXPECT_EQ(call_llm(args_for(server))->rejection(),
                  "error sending request for url (" + server.url("/v1/chat/completions?x=1") + ")");
    }
    {
        MockServer server;
        // The head promises 10 bytes and only 2 come, so the limit strikes while the body is being
        // read and the text changes.
        server.push(Script::head(200, 10).send("12").pause(Millis{3000}));
        EXPECT_EQ(call_llm(args_for(server))->rejection(), "error decoding response body");
    }
    {
        MockServer server;
        // With a failing status the read error wins: the caller gets no HTTP 404 text when the
        // body could not be read.
        server.push(Script::head(404, 10).send("12").pause(Millis{3000}));
        EXPECT_EQ(call_llm(args_for(server))->rejection(), "error decoding response body");
    }
}

// 5000 bytes exceed the lowered cap of 4096. The call is rejected despite status 200, and the text
// names the configured number.
TEST(LlmCall, AnOversizedReplyIsRefusedWithAClearText) {
    MockServer server;
    server.push(Script::reply(200, std::string(5000, 'a')));
    RelayConfig config = testing::test_config();
    config.max_body_bytes = 4096;
    EXPECT_EQ(call_llm(args_for(server), config)->rejection(), "响应内容过大（超过 4096 字节），已停止读取");
}

TEST(LlmCall, TheAddressIsCheckedBeforeTheBody) {
    // The body here is not JSON either, so getting the address error proves the order of the
    // checks.
    EXPECT_EQ(call_llm({{"url", "http://example.com/"}, {"body", "not json"}})->rejection(),
              "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址");
    EXPECT_EQ(call_llm({{"url", "https://10.0.0.1/"}, {"body", "{}"}})->rejection(), "不允许访问内网或保留 IP 地址");
    // This address passes, so the parser's fault comes through: the stray x is the tenth
    // character, counting the leading space.
    EXPECT_EQ(call_llm({{"url", "https://localhost/"}, {"body", " {\"a\":1} x"}})->rejection(),
              "trailing characters at line 1 column 10");
    // An object in place of a JSON text fails as an argument, before parsing comes into it.
    EXPECT_TRUE(call_llm({{"url", "https://localhost/"}, {"body", {{"a", 1}}}})
                    ->rejection()
                    .starts_with("invalid args `body` for command `llm_call`"));
}

TEST(LlmCall, Ipv6FormsCarryingAPrivateIpv4AddressAreRefused) {
    for (const char* url : {"https://[::ffff:10.0.0.1]/v1", "https://[::ffff:169.254.169.254]/latest",
                            "https://[64:ff9b::c0a8:1]/", "https://[2002:a9fe:a9fe::1]/", "https://[fd12::1]/"}) {
        EXPECT_EQ(call_llm({{"url", url}, {"body", "{}"}})->rejection(), "域名解析到内网或保留 IP 地址，已拒绝") << url;
    }
    // The same rule applies to addresses that come from a name look-up, not just to literals in
    // the URL.
    EXPECT_EQ(call_llm({{"url", "https://meta.test/"}, {"body", "{}"}},
                       testing::test_config({{"meta.test", {"::ffff:169.254.169.254"}}}))
                  ->rejection(),
              "域名解析到内网或保留 IP 地址，已拒绝");
}

TEST(LlmCall, ExtraHeadersReplaceTheFixedOnes) {
    MockServer server;
    server.push(Script::reply(200, "ok"));
    // Names are matched without regard to case, so AUTHORIZATION takes the place of the header
    // built from apiKey instead of being sent beside it.
    auto log = call_llm(args_for(
        server, {{"apiKey", "k"}, {"extraHeaders", {{"content-type", "text/plain"}, {"AUTHORIZATION", "Other"}}}}));
    EXPECT_EQ(log->value(), "ok");
    const auto req = server.requests().at(0);
    EXPECT_EQ(req.header("content-type"), "text/plain");
    EXPECT_EQ(req.header("authorization"), "Other");
    EXPECT_EQ(req.count("authorization"), 1u);
    // The body is rewritten as JSON even when the caller declares another content type.
    EXPECT_EQ(req.body, "{\"a\":[1.5,100.0,-0.0,\"中\"],\"b\":1}");
}

}  // namespace
}  // namespace quorvel::relay
