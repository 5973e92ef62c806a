// Replies whose status line is spelled oddly but accepted by libcurl give every network
// command exactly the answer of the same reply with a plain status line.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "wire/credential_store.hpp"
#include "relay/base64.hpp"
#include "relay/commands.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace quorvel::relay {
namespace {

using testing::make_call;
using testing::MockServer;
using testing::Script;
using Json = nlohmann::json;

// Gives weread_call a key without a real credential store: get() answers the same key for whatever
// name is asked, and the other operations report success and keep nothing.
class KeyStore : public bridge::CredentialStore {
public:
    std::expected<void, bridge::StoreError> open(std::string_view) override { return {}; }
    std::expected<std::string, bridge::StoreError> get(std::string_view) override { return std::string("wr-key"); }
    std::expected<void, bridge::StoreError> set(std::string_view, std::string_view) override { return {}; }
    std::expected<void, bridge::StoreError> remove(std::string_view) override { return {}; }
};

// Any status other than 200 is called "Not Found", so this fits only the 200 and 404 used by the
// tests below.
std::string phrase_of(int status) { return status == 200 ? "OK" : "Not Found"; }

// How the status line (and what comes before it) is spelled; `plain` is the reference.
using Spelling = std::function<std::string(int status)>;

// Each entry pairs a label for failure messages with a function that writes everything up to the
// final status line, without its line end, which raw_reply() adds.
const std::vector<std::pair<std::string, Spelling>>& odd_spellings() {
    // Static, so the reference handed out stays valid and the list is built once.
    static const std::vector<std::pair<std::string, Spelling>> all = {
        {"two spaces", [](int s) { return "HTTP/1.1  " + std::to_string(s) + " " + phrase_of(s); }},
        {"no reason phrase", [](int s) { return "HTTP/1.1 " + std::to_string(s); }},
        {"trailing space", [](int s) { return "HTTP/1.1 " + std::to_string(s) + " "; }},
        {"HTTP/1.0", [](int s) { return "HTTP/1.0 " + std::to_string(s) + " " + phrase_of(s); }},
        {"own reason phrase", [](int s) { return "HTTP/1.1 " + std::to_string(s) + " Whatever 原因"; }},
        {"early hints first",
         [](int s) {
             // The interim 103 reply is complete with its own blank line, so the client has to
             // read past a whole head before it meets the status that counts.
             return "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 " + std::to_string(s) + " " +
                    phrase_of(s);
         }},
        {"continue first, then two spaces",
         [](int s) { return "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1  " + std::to_string(s) + "  " + phrase_of(s); }},
    };
    return all;
}

std::string plain(int s) { return "HTTP/1.1 " + std::to_string(s) + " " + phrase_of(s); }

// Writes the head by hand because Script::reply() composes the status line itself. An odd spelling
// may put a whole interim reply in front; the headers added here then belong to the final one.
Script raw_reply(const std::string& status_line, const std::string& body, const std::string& content_type) {
    return Script().send(status_line + "\r\nContent-Type: " + content_type +
                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// What a call left behind, comparable between two runs.
std::vector<std::string> trace(const testing::CallLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) {
        // One line per entry in the order logged, so comparing two traces checks the number,
        // order, outcome and payload of the entries, and a mismatch prints readably.
        out.push_back(e.kind + "|" + e.name + "|" + (e.ok ? "ok" : "err") + "|" + e.payload.dump());
    }
    return out;
}

// One network command together with a reply that suits it. run() makes a new call against the
// given server each time, so the same command can be repeated for every spelling.
struct Command {
    std::string name;
    std::string body;  // the service's reply body
    std::string content_type;
    // Returns the log as a shared pointer because the call object that filled it is local to the
    // function and gone by the time the test reads it.
    std::function<std::shared_ptr<testing::CallLog>(const MockServer&)> run;
};

// The test's short limits with room for a busy machine: these exchanges are about their form.
RelayConfig roomy_config() {
    RelayConfig c = testing::test_config();
    // 20 seconds, used for connecting as well as for whole exchanges, so that a slow machine does
    // not turn one of two compared runs into a timeout.
    const Millis roomy{20'000};
    c.fetch_text_timeout = c.llm_stream_timeout = c.llm_call_timeout = c.restyle_timeout = roomy;
    c.image_connect_timeout = c.weread_connect_timeout = c.payment_connect_timeout = roomy;
    c.image_attempt_timeout = c.weread_timeout = c.payment_timeout = roomy;
    // Larger than the 20 seconds of a single attempt, so the overall limit is not what cuts a
    // first attempt short.
    c.image_overall_limit = Millis{30'000};
    return c;
}

std::vector<Command> commands() {
    // The picture comes inline in the JSON, so both image commands get it without a second
    // request; the linked form has its own test below.
    const std::string picture = R"({"data":[{"b64_json":"iVBORw0KGgo="}]})";
    // The functions below outlive this one, so they capture by value; each run then builds its own
    // configuration.
    auto config = [] { return roomy_config(); };
    return {
        {"fetch_text", "<p>v0.2.0</p>", "text/html",
         [=](const MockServer& s) {
             auto t = make_call("fetch_text", {{"url", s.url("/releases")}});
             run_fetch_text(t.call, config());
             return t.log;
         }},
        {"llm_call", R"({"choices":[]})", "application/json",
         [=](const MockServer& s) {
             auto t = make_call("llm_call", {{"url", s.url("/v1/chat/completions")}, {"body", "{}"}});
             run_llm_call(t.call, config());
             return t.log;
         }},
        {"llm_stream", "data: {\"choices\":[{\"delta\":{\"content\":\"你好\"}}]}\n\ndata: [DONE]\n\n",
         "text/event-stream",
         [=](const MockServer& s) {
             auto t =
                 make_call("llm_stream", {{"url", s.url("/v1/chat/completions")}, {"body", "{}"}, {"eventId", "ab12"}});
             run_llm_stream(t.call, config());
             return t.log;
         }},
        {"image_generate", picture, "application/json",
         [=](const MockServer& s) {
             auto t = make_call("image_generate",
                                {{"baseUrl", s.url("/v1/")}, {"apiKey", "k"}, {"model", "m"}, {"prompt", "猫"}});
             run_image_generate(t.call, config());
             return t.log;
         }},
        {"image_style_transfer", picture, "application/json",
         [=](const MockServer& s) {
             auto t =
                 make_call("image_style_transfer", {{"baseUrl", s.url("/v1/")},
                                                    {"apiKey", "k"},
                                                    {"model", "m"},
                                                    {"imageDataUrl", "data:image/png;base64," + base64_encode("PNG")},
                                                    {"prompt", "水彩"}});
             run_image_style_transfer(t.call, config());
             return t.log;
         }},
        {"weread_call", R"({"errcode":0,"books":[]})", "application/json",
         [=](const MockServer& s) {
             // The store lives inside the run, long enough for the call that gets its address. The
             // gateway address is passed as a separate argument here, not among the call's own
             // arguments as with the other commands.
             KeyStore store;
             auto t = make_call("weread_call", {{"apiName", "/user/notebooks"}, {"params", Json::object()}});
             run_weread_call(t.call, &store, config(), s.url("/api/agent/gateway"));
             return t.log;
         }},
        {"payment_create_order", R"({"orderId":"o-1","error":"无此订单"})", "application/json",
         [=](const MockServer& s) {
             auto t =
                 make_call("payment_create_order", {{"baseUrl", s.url()}, {"provider", "alipay"}, {"amount", "1"}});
             run_payment_create_order(t.call, config());
             return t.log;
         }},
        {"payment_get_order", R"({"status":"paid","error":"无此订单"})", "application/json",
         [=](const MockServer& s) {
             auto t = make_call("payment_get_order", {{"baseUrl", s.url()}, {"orderId", "o-1"}});
             run_payment_get_order(t.call, config());
             return t.log;
         }},
    };
}

// Runs each command once against a plain status line, checks that answer, and then demands the
// same trace for each odd spelling: 8 commands, 2 statuses and 7 spellings make 112 comparisons.
TEST(OddStatusLine, EveryCommandAnswersAsForAPlainStatusLine) {
    for (const auto& command : commands()) {
        for (int status : {200, 404}) {
            MockServer reference;
            // The server repeats its last script, so a command that asks again would get the same
            // reply.
            reference.push(raw_reply(plain(status), command.body, command.content_type));
            auto expected = command.run(reference);
            // Stops the test here, since comparing odd spellings with a reference that has no
            // single reply would prove nothing.
            ASSERT_EQ(expected->replies(), 1u) << command.name;
            // The reference itself must be the command's real answer, not a transport failure.
            if (status == 200 && command.name != "llm_stream") {
                EXPECT_TRUE(expected->resolved()) << command.name << ": " << expected->rejection();
            }
            if (status == 404 && command.name != "fetch_text" && command.name != "llm_stream") {
                // Proves that the 404 reached the command as a status. As the traces must match,
                // the same text is also expected when the server sends no phrase or one of its
                // own, so it cannot be taken from the reply.
                EXPECT_NE(expected->rejection().find("404 Not Found"), std::string::npos)
                    << command.name << ": " << expected->rejection();
            }
            for (const auto& [label, spell] : odd_spellings()) {
                // The reference server is still running, so this one has a different port; an
                // answer that quoted the server's address would make the traces differ.
                MockServer server;
                server.push(raw_reply(spell(status), command.body, command.content_type));
                auto got = command.run(server);
                EXPECT_EQ(trace(*got), trace(*expected)) << command.name << " " << status << " / " << label;
            }
        }
    }
}

// Here the odd spelling is on the picture's own server, reached through a link in the service's
// reply, which itself has an ordinary status line.
TEST(OddStatusLine, ALinkedPictureIsFetchedAsForAPlainStatusLine) {
    for (const auto& [label, spell] : odd_spellings()) {
        for (int status : {200, 404}) {
            MockServer pictures;
            pictures.push(raw_reply(spell(status), "\x89PNG-bytes", "image/jpeg"));
            MockServer service;
            // The picture server has to exist first, because its port becomes part of the link in
            // this JSON.
            service.push(Script::reply(200, R"({"data":[{"url":")" + pictures.url("/p.png") + "\"}]}"));
            auto t = make_call("image_generate",
                               {{"baseUrl", service.url("/v1/")}, {"apiKey", "k"}, {"model", "m"}, {"prompt", "猫"}});
            run_image_generate(t.call, roomy_config());
            // Success is expected for 404 as well as 200: the status of the linked picture does
            // not decide the outcome, and its body is used either way.
            ASSERT_TRUE(t.log->resolved()) << label << ": " << t.log->rejection();
            // The type in the data URL is the Content-Type the picture server sent, image/jpeg,
            // even though the bytes themselves begin with a PNG mark.
            EXPECT_EQ(t.log->value(), "data:image/jpeg;base64," + base64_encode("\x89PNG-bytes")) << label;
        }
    }
}

}  // namespace
}  // namespace quorvel::relay
