// fetch_text: a plain GET whose body comes back as text whatever the status.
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

// Runs the command and checks that it answered exactly once, so a test can read value() or
// rejection() from the log without checking that itself.
std::shared_ptr<testing::CallLog> fetch(Json args, const RelayConfig& config = testing::test_config()) {
    auto t = make_call("fetch_text", std::move(args));
    run_fetch_text(t.call, config);
    EXPECT_EQ(t.log->replies(), 1u);
    return t.log;
}

// The head is compared as a whole, so an added, missing or reordered header fails the test, and so
// does a changed query.
TEST(FetchText, SendsAPlainGetWithTheVersionCheckAgent) {
    MockServer server;
    server.push(Script::reply(200, "<a href=\"/releases/tag/v0.2.0\">"));
    auto log = fetch({{"url", server.url("/releases?_=1700000000000")}});
    EXPECT_EQ(log->value(), "<a href=\"/releases/tag/v0.2.0\">");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].raw_head,
              "GET /releases?_=1700000000000 HTTP/1.1\r\n"
              "Host: " +
                  server.authority() +
                  "\r\n"
                  "User-Agent: Mozilla/5.0 (compatible; my-app-version-check/1.0)\r\n"
                  "Accept: */*\r\n");
}

// The 302 carries a Location and still gives its own body; the single request shows that the
// redirect is not followed.
TEST(FetchText, AnyStatusGivesItsBody) {
    for (int status : {404, 500, 302, 201}) {
        MockServer server;
        server.push(Script::reply(status, "body " + std::to_string(status), {{"Location", "/other"}}));
        EXPECT_EQ(fetch({{"url", server.url("/")}})->value(), "body " + std::to_string(status));
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// D6 D0 and CE C4 are 中 and 文 in GBK, so the charset named in the reply header is used. Without
// one, FF and FE are not valid UTF-8 and each becomes its own U+FFFD.
TEST(FetchText, DecodesTheReplyText) {
    {
        MockServer server;
        server.push(Script::reply(200, "\xD6\xD0\xCE\xC4", {{"Content-Type", "text/html; charset=gbk"}}));
        EXPECT_EQ(fetch({{"url", server.url("/")}})->value(), "中文");
    }
    {
        MockServer server;
        server.push(Script::reply(200, "ok\xFF\xFE!"));
        EXPECT_EQ(fetch({{"url", server.url("/")}})->value(), "ok\xEF\xBF\xBD\xEF\xBF\xBD!");
    }
}

// A name is judged by the address it resolves to: update.test is refused because the config maps
// it to a private one. A missing url and a url that is a number give the same kind of argument
// error.
TEST(FetchText, RefusesAddressesBeforeSending) {
    EXPECT_EQ(fetch({{"url", "http://example.com/"}})->rejection(), "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址");
    EXPECT_EQ(
        fetch({{"url", "https://update.test/"}}, testing::test_config({{"update.test", {"192.168.1.9"}}}))->rejection(),
        "域名解析到内网或保留 IP 地址，已拒绝");
    EXPECT_EQ(fetch({{"url", "https://nowhere.test/"}})->rejection(), "域名解析失败: no such test host");
    EXPECT_TRUE(fetch(Json::object())->rejection().starts_with("invalid args `url` for command `fetch_text`"));
    EXPECT_TRUE(fetch({{"url", 3}})->rejection().starts_with("invalid args `url` for command `fetch_text`"));
}

// The text depends on how far the reply got. A server that stays silent gives a sending error; a
// head that promises 100 bytes, followed by the 4 of "part", gives a decoding error, and the
// partial text is not returned.
TEST(FetchText, TransportFailuresUseTheClientsOwnText) {
    {
        MockServer server;
        server.push(Script().pause(Millis{3000}));
        EXPECT_EQ(fetch({{"url", server.url("/p")}})->rejection(),
                  "error sending request for url (" + server.url("/p") + ")");
    }
    {
        MockServer server;
        server.push(Script::head(200, 100).send("part").close());
        EXPECT_EQ(fetch({{"url", server.url("/p")}})->rejection(), "error decoding response body");
    }
}

}  // namespace
}  // namespace quorvel::relay
