// weread_call: the gateway request, the stored key and the reading of the gateway's reply.
#include <gtest/gtest.h>

#include <map>

#include "wire/credential_store.hpp"
#include "relay/commands.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace quorvel::relay {
namespace {

using testing::make_call;
using testing::MockServer;
using testing::Script;
using Json = nlohmann::json;

// Credential store held in memory, with switches for the two places where a real one can fail.
// open_failure makes open fail and failure makes get fail, each with the given text; while they
// are empty both work. set and remove ignore the switches.
class MemoryStore : public bridge::CredentialStore {
public:
    std::map<std::string, std::string> entries;
    std::optional<std::string> failure;
    std::optional<std::string> open_failure;
    int reads = 0;

    std::expected<void, bridge::StoreError> open(std::string_view) override {
        if (open_failure) return std::unexpected(bridge::StoreError{bridge::StoreError::Other, *open_failure});
        return {};
    }

    std::expected<std::string, bridge::StoreError> get(std::string_view account) override {
        // Counted before the failure check, so a read that fails counts as well. Tests use this to
        // show that a refused call did not ask for the key.
        ++reads;
        if (failure) return std::unexpected(bridge::StoreError{bridge::StoreError::Other, *failure});
        auto it = entries.find(std::string(account));
        // A missing entry has its own error kind, because the command words it differently: it
        // asks the user to configure a key, where other failures report that the store could not
        // be read.
        if (it == entries.end()) return std::unexpected(bridge::StoreError{bridge::StoreError::NotFound, "no entry"});
        return it->second;
    }
    std::expected<void, bridge::StoreError> set(std::string_view account, std::string_view secret) override {
        entries[std::string(account)] = std::string(secret);
        return {};
    }
    std::expected<void, bridge::StoreError> remove(std::string_view account) override {
        entries.erase(std::string(account));
        return {};
    }
};

struct Fixture {
    MockServer server;
    MemoryStore store;
    // A usable key is there from the start, so tests about a missing or odd key must clear or
    // replace it.
    Fixture() { store.entries["weread-api-key"] = "wr-key-1"; }

    std::shared_ptr<testing::CallLog> call(Json args) {
        auto t = make_call("weread_call", std::move(args));
        run_weread_call(t.call, &store, testing::test_config(), server.url("/api/agent/gateway"));
        // Checked right after the command returns, so the answer must have been given by then, and
        // exactly once. The log is shared, so it can be returned although the call itself ends
        // with this function.
        EXPECT_EQ(t.log->replies(), 1u);
        return t.log;
    }
};

TEST(WereadCall, PostsTheParamsWithTheProtocolMembersAndTheStoredKey) {
    Fixture f;
    f.server.push(Script::reply(200, R"({"errcode":0,"data":{"books":[]}})"));
    auto log =
        f.call({{"apiName", "/review/list/mine"}, {"params", {{"bookid", "b1"}, {"synckey", 0}, {"count", 20}}}});
    // The gateway sent errcode first, but the expected answer has its members sorted by name.
    EXPECT_EQ(log->value(), bridge::OrderedJson::parse(R"({"data":{"books":[]},"errcode":0})"));
    ASSERT_EQ(f.server.requests().size(), 1u);
    const auto req = f.server.requests()[0];
    // The caller's params are laid flat beside api_name and skill_version, not nested, and the
    // members are sorted by name: count comes before synckey although it was passed after it.
    const std::string body =
        R"({"api_name":"/review/list/mine","bookid":"b1","count":20,"skill_version":"1.0.4","synckey":0})";
    // The whole head is compared as text, so the order and the letter case of the header names
    // count too. Host and Content-Length are computed because the server's address and the body
    // decide them.
    EXPECT_EQ(req.raw_head,
              "POST /api/agent/gateway HTTP/1.1\r\n"
              "Host: " +
                  f.server.authority() +
                  "\r\n"
                  "Accept: */*\r\n"
                  "authorization: Bearer wr-key-1\r\n"
                  "content-type: application/json\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n");
    EXPECT_EQ(req.body, body);
}

TEST(WereadCall, AcceptsOnlyTheThreeApisAndObjectParams) {
    Fixture f;
    f.store.entries.clear();  // refused before the key is read
    struct Case {
        Json args;
        std::string error;
    };
    // API names are compared exactly: a trailing slash, capitals or a missing first slash is
    // enough for refusal. A reserved member is refused for being present, whatever its value, so a
    // null skill_version fails too.
    const std::vector<Case> cases = {
        {{{"apiName", "/book/chapterinfo"}, {"params", Json::object()}}, "不支持该微信读书接口"},
        {{{"apiName", "/user/notebooks/"}, {"params", Json::object()}}, "不支持该微信读书接口"},
        {{{"apiName", "/USER/NOTEBOOKS"}, {"params", Json::object()}}, "不支持该微信读书接口"},
        {{{"apiName", "user/notebooks"}, {"params", Json::object()}}, "不支持该微信读书接口"},
        {{{"apiName", "/user/notebooks"}, {"params", nullptr}}, "微信读书请求参数必须是对象"},
        {{{"apiName", "/user/notebooks"}, {"params", Json::array()}}, "微信读书请求参数必须是对象"},
        {{{"apiName", "/user/notebooks"}, {"params", "x"}}, "微信读书请求参数必须是对象"},
        {{{"apiName", "/user/notebooks"}, {"params", {{"api_name", "/x"}}}}, "请求参数不能覆盖协议字段"},
        {{{"apiName", "/user/notebooks"}, {"params", {{"skill_version", nullptr}}}}, "请求参数不能覆盖协议字段"},
    };
    for (const auto& c : cases) EXPECT_EQ(f.call(c.args)->rejection(), c.error) << c.args.dump();
    // A member that is absent gives an argument error, unlike a null params, which is present but
    // not an object and gets the message above.
    EXPECT_TRUE(f.call({{"params", Json::object()}})->rejection().starts_with("invalid args `apiName`"));
    EXPECT_TRUE(f.call({{"apiName", "/user/notebooks"}})->rejection().starts_with("invalid args `params`"));
    EXPECT_EQ(f.store.reads, 0);
    EXPECT_EQ(f.server.connections(), 0u);
}

TEST(WereadCall, KeyProblems) {
    Fixture f;
    f.store.entries.clear();
    EXPECT_EQ(f.call({{"apiName", "/user/notebooks"}, {"params", Json::object()}})->rejection(),
              "请先配置微信读书 API Key");
    f.store.entries["weread-api-key"] = "k";
    // The key is back in place, so the failure to open is the only thing that can go wrong here.
    f.store.open_failure = "no keyring";
    EXPECT_EQ(f.call({{"apiName", "/user/notebooks"}, {"params", Json::object()}})->rejection(),
              "无法访问系统凭据库: no keyring");
    // open must work again for the call to get as far as reading the entry.
    f.store.open_failure.reset();
    f.store.failure = "locked";
    EXPECT_EQ(f.call({{"apiName", "/user/notebooks"}, {"params", Json::object()}})->rejection(),
              "无法读取微信读书凭据: locked");
    EXPECT_EQ(f.server.connections(), 0u);
}

TEST(WereadCall, AKeyThatCannotStandInAHeaderFailsBeforeSending) {
    Fixture f;
    // A newline would end the header line, so building the request fails and no connection is
    // made.
    f.store.entries["weread-api-key"] = "wr\nkey";
    EXPECT_EQ(f.call({{"apiName", "/user/notebooks"}, {"params", Json::object()}})->rejection(),
              "请求失败: builder error -> failed to parse header value");
    EXPECT_EQ(f.server.connections(), 0u);
}

TEST(WereadCall, SendsTheKeyAsStoredAndLetsOtherMembersThrough) {
    Fixture f;
    f.store.entries["weread-api-key"] = " wr-key ";
    f.server.push(Script::reply(200, "{}"));
    // The check for reserved names is exact, so apiName and API_NAME pass as ordinary members
    // beside the real api_name. Sorting goes by byte value, which puts capitals first and "I"
    // before "_".
    f.call({{"apiName", "/user/notebooks"}, {"params", {{"apiName", 1}, {"API_NAME", 2}}}});
    const auto req = f.server.requests().at(0);
    // The key is not trimmed: its own leading space follows the one after "Bearer".
    EXPECT_EQ(req.header("authorization"), "Bearer  wr-key ");
    EXPECT_EQ(req.body, R"({"API_NAME":2,"apiName":1,"api_name":"/user/notebooks","skill_version":"1.0.4"})");
}

TEST(WereadCall, ReadsTheReply) {
    // Each character takes three bytes, so the 300 kept in the error are 900 bytes; the limit
    // counts characters.
    std::string long_body;
    for (int i = 0; i < 400; ++i) long_body += "书";
    std::string first300;
    for (int i = 0; i < 300; ++i) first300 += "书";
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> error;  // none: the reply is the answer
    };
    // The cases follow the order of the checks: HTTP status, then JSON parsing, then upgrade_info,
    // then errcode. A redirect is an error and is not followed. upgrade_info counts by its
    // presence, even when null, and wins over an errcode beside it. Only a nonzero integer errcode
    // is a failure: "5", 1.5 and 1.0 pass through, and so does 9223372036854775808, one above the
    // largest signed 64-bit number.
    const std::vector<Case> cases = {
        {302, "moved", "微信读书 HTTP 302 Found: moved"},
        {500, "", "微信读书 HTTP 500 Internal Server Error: "},
        {403, long_body, "微信读书 HTTP 403 Forbidden: " + first300},
        {200, "", "无法解析微信读书响应: EOF while parsing a value at line 1 column 0"},
        {200, "<html>", "无法解析微信读书响应: expected value at line 1 column 1"},
        {200, R"({"upgrade_info":null})", "微信读书接口协议需要升级"},
        {200, R"({"upgrade_info":{"message":"请升级到 1.0.5"}})", "请升级到 1.0.5"},
        {200, R"({"upgrade_info":{"message":5}})", "微信读书接口协议需要升级"},
        {200, R"({"upgrade_info":{},"errcode":-1,"errmsg":"x"})", "微信读书接口协议需要升级"},
        {200, R"({"errcode":-2012,"errmsg":"登录超时"})", "登录超时（-2012）"},
        {200, R"({"errcode":1})", "微信读书接口调用失败（1）"},
        {200, R"({"errcode":1,"errmsg":7,"message":"not this"})", "微信读书接口调用失败（1）"},
        {200, R"({"errcode":0,"data":{}})", std::nullopt},
        {200, R"({"errcode":"5"})", std::nullopt},
        {200, R"({"errcode":1.5})", std::nullopt},
        {200, R"({"errcode":1.0})", std::nullopt},
        {200, R"({"errcode":9223372036854775808})", std::nullopt},
        {200, R"({"data":{"x":1}})", std::nullopt},
        {200, R"([1,2])", std::nullopt},
        {200, R"("text")", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new server and log for each case, so a reply left unread cannot reach the next one.
        Fixture f;
        f.server.push(Script::reply(c.status, c.body));
        auto log = f.call({{"apiName", "/book/bookmarklist"}, {"params", {{"bookId", "1"}}}});
        if (c.error) {
            EXPECT_EQ(log->rejection(), *c.error) << c.body;
        } else {
            // Both sides go through the sorted Json type, so member order does not matter here.
            EXPECT_EQ(Json::parse(log->value().dump()), Json::parse(c.body)) << c.body;
        }
    }
}

TEST(WereadCall, TransportFailures) {
    {
        Fixture f;
        // The server stays silent for 3000 ms, well past the 600 ms that test_config allows, so
        // the call gives up before any reply.
        f.server.push(Script().pause(Millis{3000}));
        const std::string error = f.call({{"apiName", "/user/notebooks"}, {"params", Json::object()}})->rejection();
        EXPECT_TRUE(error.starts_with("请求超时: error sending request for url (" + f.server.url("/api/agent/gateway") +
                                      ") -> "))
            << error;
    }
    {
        Fixture f;
        // The head promises 50 bytes but one arrives. Since the head was already received, the
        // failure belongs to reading the body and its text has neither the kind word nor the
        // address.
        f.server.push(Script::head(200, 50).send("{").pause(Millis{3000}));
        EXPECT_EQ(f.call({{"apiName", "/user/notebooks"}, {"params", Json::object()}})->rejection(),
                  "error decoding response body");
    }
    {
        std::string url;
        {
            // The server lives only inside this block, so the saved address has no listener by the
            // time it is called. Fixture would keep its server running, which is why the store and
            // the call are set up by hand below.
            MockServer gone;
            url = gone.url("/api/agent/gateway");
        }
        MemoryStore store;
        store.entries["weread-api-key"] = "k";
        auto t = make_call("weread_call", {{"apiName", "/user/notebooks"}, {"params", Json::object()}});
        run_weread_call(t.call, &store, testing::test_config(), url);
        const std::string error = t.log->rejection();
        EXPECT_TRUE(error.starts_with("连接失败: error sending request for url (" + url + ") -> ")) << error;
    }
}

}  // namespace
}  // namespace quorvel::relay
