// The client underneath every command: the socket gate, proxies and the command table.
#include <gtest/gtest.h>

#include <map>

#include "relay/command_frame.hpp"
#include "relay/commands.hpp"
#include "relay/http_client.hpp"
#include "relay/mock_server.hpp"
#include "relay/network_commands.hpp"
#include "relay/proxy_env.hpp"
#include "relay/test_support.hpp"
#include "relay/url_rules.hpp"

namespace quorvel::relay {
namespace {

using testing::make_call;
using testing::MockServer;
using testing::Script;
using Json = nlohmann::json;

// Takes the place of the process environment, so a test does not depend on the machine's own proxy
// variables. The returned function owns the map; a variable set to empty text comes back as empty
// text, not as missing.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(SocketGate, RefusesAnAddressThatWasNotChecked) {
    MockServer server;
    server.push(Script::reply(200, "should not be reached"));
    ClientSettings settings = testing::test_config().base_settings();
    settings.allowed = std::vector<IpAddr>{*parse_ip("127.0.0.3")};
    HttpRequest request;
    request.url = *validate_remote_url(server.url("/x"));
    WholeOutcome out = perform_whole(settings, request);
    ASSERT_TRUE(out.error.has_value());
    EXPECT_FALSE(out.head.has_value());
    EXPECT_EQ(out.error->text, "error sending request for url (" + server.url("/x") + ")");
    EXPECT_NE(std::find(out.error->causes.begin(), out.error->causes.end(),
                        "connection to unchecked address 127.0.0.1 refused"),
              out.error->causes.end());
    EXPECT_EQ(server.connections(), 0u);
}

// The guard decides by its return value and is asked once for the one connection; anything but a
// loopback address would be turned down.
TEST(SocketGate, TheTestGuardSeesEveryConnection) {
    MockServer server;
    server.push(Script::reply(200, "ok"));
    int seen = 0;
    ClientSettings settings = testing::test_config().base_settings();
    settings.guard = [&](const IpAddr& ip) {
        ++seen;
        return is_loopback_ip(ip);
    };
    HttpRequest request;
    request.url = *validate_remote_url(server.url("/x"));
    WholeOutcome out = perform_whole(settings, request);
    EXPECT_FALSE(out.error.has_value());
    EXPECT_EQ(out.body, "ok");
    EXPECT_EQ(seen, 1);
}

// Either spelling works, and an empty variable counts as unset, so the lower-case one is used
// instead. The scheme's own variable comes before ALL_PROXY. A NO_PROXY entry matches whole labels
// at the end of the host: example.com and .example.com cover api.example.com, but ample.com does
// not.
TEST(ProxyEnv, PicksTheVariableByScheme) {
    const RemoteUrl http = *validate_remote_url("http://localhost:9/x");
    const RemoteUrl https = *validate_remote_url("https://api.example.com/x");
    EXPECT_EQ(proxy_for(http, env_of({})), std::nullopt);
    EXPECT_EQ(proxy_for(http, env_of({{"HTTP_PROXY", "http://p:1"}})), "http://p:1");
    EXPECT_EQ(proxy_for(http, env_of({{"http_proxy", "http://p:2"}})), "http://p:2");
    EXPECT_EQ(proxy_for(http, env_of({{"HTTPS_PROXY", "http://p:3"}})), std::nullopt);
    EXPECT_EQ(proxy_for(https, env_of({{"HTTPS_PROXY", "http://p:3"}})), "http://p:3");
    EXPECT_EQ(proxy_for(https, env_of({{"https_proxy", "http://p:4"}})), "http://p:4");
    EXPECT_EQ(proxy_for(https, env_of({{"ALL_PROXY", "socks5://p:5"}})), "socks5://p:5");
    EXPECT_EQ(proxy_for(https, env_of({{"all_proxy", "socks5://p:6"}, {"https_proxy", "http://p:4"}})), "http://p:4");
    EXPECT_EQ(proxy_for(https, env_of({{"HTTPS_PROXY", ""}, {"https_proxy", "http://p:4"}})), "http://p:4");
    EXPECT_EQ(proxy_for(https, env_of({{"HTTPS_PROXY", "http://p:3"}, {"NO_PROXY", "example.com"}})), std::nullopt);
    EXPECT_EQ(proxy_for(https, env_of({{"HTTPS_PROXY", "http://p:3"}, {"no_proxy", "other.com, .example.com"}})),
              std::nullopt);
    EXPECT_EQ(proxy_for(https, env_of({{"HTTPS_PROXY", "http://p:3"}, {"NO_PROXY", "*"}})), std::nullopt);
    EXPECT_EQ(proxy_for(https, env_of({{"HTTPS_PROXY", "http://p:3"}, {"NO_PROXY", "ample.com"}})), "http://p:3");
}

TEST(ProxyEnv, NoProxyMatchesAddressesAndRanges) {
    EXPECT_TRUE(no_proxy_matches("127.0.0.1", "127.0.0.1"));
    EXPECT_TRUE(no_proxy_matches("10.0.0.0/8", "10.1.2.3"));
    EXPECT_FALSE(no_proxy_matches("10.0.0.0/8", "11.0.0.1"));
    EXPECT_TRUE(no_proxy_matches("::1", "[::1]"));
    EXPECT_TRUE(no_proxy_matches("LOCALHOST", "localhost"));
    EXPECT_FALSE(no_proxy_matches("", "localhost"));
}

TEST(ProxyEnv, ARequestGoesThroughTheConfiguredProxy) {
    MockServer proxy;
    proxy.push(Script::reply(200, "via proxy"));
    RelayConfig config = testing::test_config({{"localhost", {"127.0.0.9"}}});
    // Upper-case HTTP_PROXY, which libcurl alone would ignore.
    config.env = env_of({{"HTTP_PROXY", proxy.url()}});
    auto t = make_call("fetch_text", {{"url", "http://localhost:1234/page"}});
    run_fetch_text(t.call, config);
    EXPECT_EQ(t.log->value(), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "http://localhost:1234/page");
}

TEST(ProxyEnv, NoProxyMeansADirectPinnedConnection) {
    MockServer proxy;
    proxy.push(Script::reply(200, "via proxy"));
    MockServer target("127.0.0.2");
    target.push(Script::reply(200, "direct"));
    RelayConfig config = testing::test_config({{"localhost", {"127.0.0.2"}}});
    config.env = env_of({{"http_proxy", proxy.url()}, {"NO_PROXY", "localhost"}});
    auto t = make_call("fetch_text", {{"url", "http://localhost:" + std::to_string(target.port()) + "/page"}});
    run_fetch_text(t.call, config);
    EXPECT_EQ(t.log->value(), "direct");
    EXPECT_EQ(proxy.connections(), 0u);
}

// A body that throws still gives the caller an answer, with the exception's text in it. The second
// answer_call shows that a later answer to the same call is dropped.
TEST(CommandFrame, AnExceptionInABodyBecomesOneRejection) {
    auto t = make_call("fetch_text", Json::object());
    answer_call(t.call, []() -> Answer { throw std::runtime_error("boom"); });
    EXPECT_EQ(t.log->replies(), 1u);
    EXPECT_EQ(t.log->rejection(), "内部错误：boom");
    answer_call(t.call, []() -> Answer { return bridge::OrderedJson("late"); });  // already answered
    EXPECT_EQ(t.log->replies(), 1u);
}

// The head is present although the request fails, because the limit applies to the body that
// follows it. The cap itself is still allowed: 3000 bytes fail against 2048 and pass against 3000.
TEST(BodyCap, AWholeBodyBeyondTheCapIsRefused) {
    MockServer server;
    server.push(Script::reply(200, std::string(3000, 'p')));
    ClientSettings settings = testing::test_config().base_settings();
    settings.max_body_bytes = 2048;
    HttpRequest request;
    request.url = *validate_remote_url(server.url("/big"));
    WholeOutcome out = perform_whole(settings, request);
    ASSERT_TRUE(out.head.has_value());
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->text, "响应内容过大（超过 2048 字节），已停止读取");
    settings.max_body_bytes = 3000;
    server.push(Script::reply(200, std::string(3000, 'p')));
    EXPECT_FALSE(perform_whole(settings, request).error.has_value());
}

// 300 * 1024 = 307200 bytes in one header line exceed the 102400 the client keeps, and no head is
// reported. describe_request_error puts a label in front of the error text and appends the cause
// after an arrow.
TEST(ReplyHead, AHeadLineLongerThanTheClientKeepsIsReportedAsAHeaderTooLarge) {
    MockServer server;
    server.push(Script{}.send("HTTP/1.1 200 OK\r\nX-Endless: ").send(std::string(300 * 1024, 'a')).close());
    HttpRequest request;
    request.url = *validate_remote_url(server.url("/h"));
    WholeOutcome out = perform_whole(testing::test_config().base_settings(), request);
    ASSERT_TRUE(out.error.has_value());
    EXPECT_FALSE(out.head.has_value());
    EXPECT_EQ(describe_request_error(*out.error), "响应头过大: error sending request for url (" + server.url("/h") +
                                                      ") -> Too large response header line: over 102400 bytes");
}

// The vectors are compared in order, so moving an entry in the table fails this test just as
// adding or renaming one does.
TEST(NetworkCommands, TheTableNamesTheEightCommands) {
    std::vector<std::string> names;
    for (const auto& c : network_commands()) {
        names.emplace_back(c.name);
        EXPECT_NE(c.body, nullptr);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"llm_stream", "llm_call", "weread_call", "image_generate",
                                               "image_style_transfer", "fetch_text", "payment_create_order",
                                               "payment_get_order"}));
}

// An array in place of the args object makes each body fail while it reads its arguments. The
// services are default-built, so the arguments have to be checked before a service is needed.
TEST(NetworkCommands, BodiesAnswerBadArgumentsOnceWithoutTheNetwork) {
    bridge::Services services;
    for (const auto& c : network_commands()) {
        auto t = make_call(std::string(c.name), Json::array());
        c.body(t.call, services);
        EXPECT_EQ(t.log->replies(), 1u) << c.name;
        EXPECT_TRUE(t.log->rejection().starts_with("invalid args `")) << c.name;
    }
}

}  // namespace
}  // namespace quorvel::relay
