// llm_stream: the request it sends, the events it emits and how it ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "quorvel/engine/text.hpp"
#include "relay/commands.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace quorvel::relay {
namespace {

using testing::make_call;
using testing::MockServer;
using testing::Script;
using Json = nlohmann::json;

// The keys are unsorted on purpose: a relay that passed the text through unchanged would fail the
// body checks, which expect messages, model, stream.
constexpr const char* BODY = R"({"stream":true,"model":"m","messages":[]})";

struct StreamRun {
    std::shared_ptr<testing::CallLog> log;
};

// Runs the call on the calling thread. Once run_llm_stream returns, the log holds the events and
// the reply, so tests can read it without waiting.
StreamRun stream(Json args, const RelayConfig& config) {
    auto t = make_call("llm_stream", std::move(args));
    run_llm_stream(t.call, config);
    return StreamRun{t.log};
}

// The fixed eventId is what gives the event names in these tests their ab12cd34 ending. Keys in
// extra replace the defaults, including the id.
Json args_for(const MockServer& server, Json extra = Json::object()) {
    Json a = {{"url", server.url("/v1/chat/completions")}, {"body", BODY}, {"eventId", "ab12cd34"}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
}

// Puts events and replies into one list in the order they were logged, so a test can check that
// the reply comes after the last event.
std::vector<std::string> event_names(const testing::CallLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) out.push_back(e.kind == "reply" ? std::string("reply") : e.name);
    return out;
}

TEST(LlmStream, SendsTheExactRequest) {
    MockServer server;
    // The reply is a chunked body with no data; this test is only about the request.
    server.push(Script::chunked(200).end_chunks());
    auto r = stream(args_for(server, {{"apiKey", "sk-1"}}), testing::test_config());
    ASSERT_TRUE(r.log->resolved());
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const std::string body = R"({"messages":[],"model":"m","stream":true})";
    // The whole head is compared, so an added, missing or reordered header fails the test. The
    // length is that of the rewritten body.
    EXPECT_EQ(reqs[0].raw_head,
              "POST /v1/chat/completions HTTP/1.1\r\n"
              "Host: " +
                  server.authority() +
                  "\r\n"
                  "Accept: */*\r\n"
                  "content-type: application/json\r\n"
                  "authorization: Bearer sk-1\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n");
    EXPECT_EQ(reqs[0].body, body);
}

TEST(LlmStream, ApiKeyAndExtraHeaders) {
    struct Case {
        Json extra;
        std::optional<std::string> authorization;
        std::string content_type;
        std::string accept;
    };
    // The key is used as given, without trimming: "  k  " yields three spaces after Bearer, one
    // from the prefix and two from the key. Null and empty extraHeaders behave as if left out. An
    // extra header replaces the fixed one of the same name in any case, and a tab inside a value
    // is allowed.
    const std::vector<Case> cases = {
        {Json::object(), std::nullopt, "application/json", "*/*"},
        {{{"apiKey", nullptr}}, std::nullopt, "application/json", "*/*"},
        {{{"apiKey", ""}}, "Bearer ", "application/json", "*/*"},
        {{{"apiKey", "  k  "}}, "Bearer   k  ", "application/json", "*/*"},
        {{{"apiKey", "k"}, {"extraHeaders", {{"Authorization", "Basic x"}}}}, "Basic x", "application/json", "*/*"},
        {{{"extraHeaders", {{"Content-Type", "text/plain"}, {"X-Tab", "a\tb"}}}}, std::nullopt, "text/plain", "*/*"},
        {{{"extraHeaders", {{"Accept", "text/event-stream"}}}}, std::nullopt, "application/json", "text/event-stream"},
        {{{"extraHeaders", Json::object()}}, std::nullopt, "application/json", "*/*"},
        {{{"extraHeaders", nullptr}}, std::nullopt, "application/json", "*/*"},
    };
    for (const auto& c : cases) {
        MockServer server;
        server.push(Script::chunked(200).end_chunks());
        auto r = stream(args_for(server, c.extra), testing::test_config());
        // The request is looked at only after the call has resolved, so a refused call is reported
        // as such with its row.
        ASSERT_TRUE(r.log->resolved()) << c.extra.dump();
        auto reqs = server.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].header("authorization"), c.authorization) << c.extra.dump();
        EXPECT_EQ(reqs[0].header("content-type"), c.content_type) << c.extra.dump();
        // A count of one shows that an override took the place of the default and was not appended
        // to it.
        EXPECT_EQ(reqs[0].count("content-type"), 1u);
        EXPECT_EQ(reqs[0].header("accept"), c.accept) << c.extra.dump();
        EXPECT_EQ(reqs[0].count("accept"), 1u);
        EXPECT_EQ(reqs[0].count("user-agent"), 0u);
        EXPECT_EQ(reqs[0].count("expect"), 0u);
        EXPECT_EQ(reqs[0].body, R"({"messages":[],"model":"m","stream":true})");
    }
}

TEST(LlmStream, RefusesBadHeadersBeforeSendingAnything) {
    struct Case {
        Json extra;
        std::string error;
    };
    // There are three kinds of refusal: values with control characters, names that are empty or
    // hold a space or colon, and headers that belong to the connection or the body framing. The
    // last kind is matched without regard to case and named in lower case. The NUL row gives its
    // length explicitly, because a plain literal would end before the NUL.
    const std::vector<Case> cases = {
        {{{"apiKey", "sk\n1"}}, "failed to parse header value"},
        {{{"apiKey", std::string("sk\0", 3)}}, "failed to parse header value"},
        {{{"apiKey", "sk\r"}}, "failed to parse header value"},
        {{{"extraHeaders", {{"X Bad", "v"}}}}, "invalid HTTP header name"},
        {{{"extraHeaders", {{"X:Bad", "v"}}}}, "invalid HTTP header name"},
        {{{"extraHeaders", {{"", "v"}}}}, "invalid HTTP header name"},
        {{{"extraHeaders", {{"X-A", "a\x7f"}}}}, "failed to parse header value"},
        {{{"extraHeaders", {{"X-A", "a\r\nInjected: 1"}}}}, "failed to parse header value"},
        {{{"extraHeaders", {{"Content-Length", "5"}}}}, "不允许设置请求头 content-length"},
        {{{"extraHeaders", {{"Host", "evil.example"}}}}, "不允许设置请求头 host"},
        {{{"extraHeaders", {{"Transfer-Encoding", "chunked"}}}}, "不允许设置请求头 transfer-encoding"},
        {{{"extraHeaders", {{"connection", "keep-alive"}}}}, "不允许设置请求头 connection"},
        {{{"extraHeaders", {{"Expect", "100-continue"}}}}, "不允许设置请求头 expect"},
    };
    for (const auto& c : cases) {
        MockServer server;
        auto r = stream(args_for(server, c.extra), testing::test_config());
        EXPECT_EQ(r.log->rejection(), c.error) << c.extra.dump();
        EXPECT_TRUE(r.log->events().empty());
        // Counting connections is stricter than counting requests: the refusal must come before
        // the relay even connects.
        EXPECT_EQ(server.connections(), 0u);
    }
}

TEST(LlmStream, RejectsBadArgumentsAndBodiesBeforeAnyLookUp) {
    // The counter is shared with the resolver in the config, so it adds up look-ups over all the
    // rows.
    auto lookups = std::make_shared<int>(0);
    RelayConfig config = testing::test_config();
    config.resolver = testing::table_resolver({{"api.test", {"127.0.0.1"}}}, lookups);
    struct Case {
        Json args;
        std::string error_start;
    };
    // The rows go from missing arguments through wrong types to bodies that do not parse. The last
    // has two faults, a plain http address and trailing text, and must report the address, so that
    // check runs before the body is parsed.
    const std::vector<Case> cases = {
        {{{"body", BODY}, {"eventId", "x"}}, "invalid args `url` for command `llm_stream`"},
        {{{"url", "https://api.test/v1"}, {"eventId", "x"}}, "invalid args `body` for command `llm_stream`"},
        {{{"url", "https://api.test/v1"}, {"body", BODY}}, "invalid args `eventId` for command `llm_stream`"},
        {{{"url", "https://api.test/v1"}, {"body", {{"a", 1}}}, {"eventId", "x"}},
         "invalid args `body` for command `llm_stream`"},
        {{{"url", "https://api.test/v1"}, {"body", BODY}, {"eventId", "x"}, {"apiKey", 5}},
         "invalid args `apiKey` for command `llm_stream`"},
        {{{"url", "https://api.test/v1"}, {"body", BODY}, {"eventId", "x"}, {"extraHeaders", {{"a", 1}}}},
         "invalid args `extraHeaders` for command `llm_stream`"},
        {{{"url", "https://api.test/v1"}, {"body", ""}, {"eventId", "x"}},
         "EOF while parsing a value at line 1 column 0"},
        {{{"url", "https://api.test/v1"}, {"body", "{} x"}, {"eventId", "x"}},
         "trailing characters at line 1 column 4"},
        {{{"url", "https://api.test/v1"}, {"body", std::string(128, '[') + std::string(128, ']')}, {"eventId", "x"}},
         "recursion limit exceeded"},
        {{{"url", "http://api.test/v1"}, {"body", "{} x"}, {"eventId", "x"}},
         "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址"},
    };
    for (const auto& c : cases) {
        auto r = stream(c.args, config);
        // Only the start is compared, since these texts may go on with details such as the
        // position of the fault.
        EXPECT_TRUE(r.log->rejection().starts_with(c.error_start)) << r.log->rejection();
        EXPECT_TRUE(r.log->events().empty());
    }
    EXPECT_EQ(*lookups, 0);
}

TEST(LlmStream, RefusesANameThatResolvesToAPrivateAddress) {
    // One of the two addresses is public. A single private one is enough to refuse the name; the
    // relay does not fall back to the other.
    RelayConfig config = testing::test_config({{"evil.test", {"8.8.8.8", "10.0.0.1"}}});
    auto r = stream({{"url", "https://evil.test/v1"}, {"body", BODY}, {"eventId", "x"}}, config);
    EXPECT_EQ(r.log->rejection(), "域名解析到内网或保留 IP 地址，已拒绝");
    EXPECT_TRUE(r.log->events().empty());
}

// The pauses give each frame time to go out on its own, so three separate chunk events can be
// expected. Without them neighbouring frames could share an event.
TEST(LlmStream, RelaysEachFrameThenOneDoneEvent) {
    MockServer server;
    server.push(Script::chunked(200, {{"Content-Type", "text/event-stream"}})
                    .chunk("data: {\"a\":1}\n\n")
                    .pause(Millis{30})
                    .chunk("data: {\"b\":2}\n\n")
                    .pause(Millis{30})
                    .chunk("data: [DONE]\n\n")
                    .end_chunks());
    auto r = stream(args_for(server), testing::test_config());
    EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-chunk-ab12cd34", "llm-chunk-ab12cd34",
                                                             "llm-chunk-ab12cd34", "llm-done-ab12cd34", "reply"}));
    auto events = r.log->events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].payload, "data: {\"a\":1}\n\n");
    EXPECT_EQ(events[1].payload, "data: {\"b\":2}\n\n");
    EXPECT_EQ(events[2].payload, "data: [DONE]\n\n");
    // The done event carries no data, and the call itself resolves with null: the text travels
    // only in the chunk events.
    EXPECT_TRUE(events[3].payload.is_null());
    EXPECT_TRUE(r.log->value().is_null());
}

// With no pauses the relay may group frames as it likes, so the joined text is compared and not
// the number of events. Both endings are tried, because text still waiting must go out before an
// error just as before a normal end.
TEST(LlmStream, QuickFramesArriveInOrderAndWholeBeforeTheEndEvent) {
    for (const bool cut_short : {false, true}) {
        MockServer server;
        Script script = Script::chunked(200, {{"Content-Type", "text/event-stream"}});
        std::string sent;
        // Three frames make one message: for i = 0, 1, 2 they join to "data: <thi0中nk>" and a
        // blank line. The last index, 299, completes a message, so no half character is left over
        // when the stream is cut.
        for (int i = 0; i < 300; ++i) {
            // Every third frame ends inside "中" (E4 B8 AD); the next one carries the rest.
            const std::string frame = i % 3 == 0   ? "data: <thi" + std::to_string(i) + "\xE4"
                                      : i % 3 == 1 ? "\xB8\xAD"
                                                   : "nk>\n\n";
            script.chunk(frame);
            sent += frame;
        }
        if (cut_short) {
            // Closing without the final chunk is what makes the body incomplete.
            script.close();
        } else {
            script.end_chunks();
        }
        server.push(std::move(script));
        auto r = stream(args_for(server), testing::test_config());
        const auto events = r.log->events();
        ASSERT_GE(events.size(), 2u);
        std::string joined;
        // The last event is the end event and is left out. Writing i + 1 on the left avoids the
        // wrap-around that size() - 1 would have on an empty list.
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i].name, "llm-chunk-ab12cd34");
            joined += events[i].payload.get<std::string>();
        }
        EXPECT_EQ(joined, sent);
        EXPECT_EQ(events.back().name, cut_short ? "llm-error-ab12cd34" : "llm-done-ab12cd34");
        EXPECT_EQ(event_names(*r.log).back(), "reply");
    }
}

// The relay must send "a" at once and keep E4 back until its two missing bytes arrive. The pause
// makes sure the first frame is handled alone. The second frame's literal is split because \xAD
// followed by b would be read as one longer hex escape.
TEST(LlmStream, ACharacterSplitBetweenFramesArrivesWhole) {
    MockServer server;
    // "中" is E4 B8 AD; the frames split it after its first byte.
    server.push(Script::chunked(200)
                    .chunk("a\xE4")
                    .pause(Millis{40})
                    .chunk("\xB8\xAD"
                           "b")
                    .end_chunks());
    auto r = stream(args_for(server), testing::test_config());
    auto events = r.log->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].payload, "a");
    EXPECT_EQ(events[1].payload, "中b");
    EXPECT_EQ(events[2].name, "llm-done-ab12cd34");
}

// An invalid byte and an unfinished character are treated differently. FF cannot begin a
// character, so it is replaced straight away. E4 could still be completed, so it is held until the
// body ends and then comes out as a replacement in an event of its own.
TEST(LlmStream, InvalidBytesAreStillReplaced) {
    MockServer server;
    server.push(Script::chunked(200)
                    .chunk("a\xFF"
                           "b")
                    .pause(Millis{30})
                    .chunk("c\xE4")
                    .end_chunks());
    auto r = stream(args_for(server), testing::test_config());
    auto events = r.log->events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].payload,
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(events[1].payload, "c");
    EXPECT_EQ(events[2].payload, "\xEF\xBF\xBD");  // the body ended inside a character
    EXPECT_EQ(events[3].name, "llm-done-ab12cd34");
}

TEST(LlmStream, TrailersAreNoFrame) {
    MockServer server;
    // The ending is written by hand so that a trailer field can follow the zero-size chunk; its
    // text must not turn up in a chunk event.
    server.push(Script::chunked(200, {{"Trailer", "X-Usage"}}).chunk("data").send("0\r\nX-Usage: 12\r\n\r\n"));
    auto r = stream(args_for(server), testing::test_config());
    EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-chunk-ab12cd34", "llm-done-ab12cd34", "reply"}));
    EXPECT_EQ(r.log->events()[0].payload, "data");
}

// No chunk event with an empty text is emitted, so a page can see the done event without having
// seen a chunk.
TEST(LlmStream, AnEmptySuccessfulBodyGivesOnlyTheDoneEvent) {
    MockServer server;
    server.push(Script::reply(200, ""));
    auto r = stream(args_for(server), testing::test_config());
    EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-done-ab12cd34", "reply"}));
}

// The text is cut at 300 characters, not bytes: 400 times 错 is 1200 bytes, of which the message
// keeps 900. No done event follows the error event.
TEST(LlmStream, AFailedStatusGivesOneErrorEventWithTheStartOfTheBody) {
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    std::string long_body;
    for (int i = 0; i < 1000; ++i) long_body += static_cast<char>('a' + i % 26);
    std::string chinese;
    for (int i = 0; i < 400; ++i) chinese += "错";
    std::string chinese300;
    for (int i = 0; i < 300; ++i) chinese300 += "错";
    const std::vector<Case> cases = {
        {404, long_body, "HTTP 404 Not Found: " + long_body.substr(0, 300)},
        {401, "bad key", "HTTP 401 Unauthorized: bad key"},
        {302, "moved", "HTTP 302 Found: moved"},
        {599, "odd", "HTTP 599 <unknown status code>: odd"},
        {500, "", "HTTP 500 Internal Server Error: "},
        {503, chinese, "HTTP 503 Service Unavailable: " + chinese300},
    };
    for (const auto& c : cases) {
        MockServer server;
        server.push(Script::reply(c.status, c.body, {{"Location", "http://127.0.0.1:1/elsewhere"}}));
        auto r = stream(args_for(server), testing::test_config());
        EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-error-ab12cd34", "reply"})) << c.status;
        auto events = r.log->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].payload, c.message);
        // Once a reply head has arrived, failure is told by the event alone; the call still
        // resolves, so a caller must not take that as success.
        EXPECT_TRUE(r.log->value().is_null());
        EXPECT_EQ(server.requests().size(), 1u);  // the redirect was not followed
    }
}

TEST(LlmStream, AnErrorBodyThatCannotBeReadLeavesTheTextEmpty) {
    MockServer server;
    // The head promises 100 bytes but the connection closes after 7. The status is still reported,
    // and the part that did arrive is dropped instead of being shown.
    server.push(Script::head(500, 100).send("partial").close());
    auto r = stream(args_for(server), testing::test_config());
    auto events = r.log->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "HTTP 500 Internal Server Error: ");
}

TEST(LlmStream, NoReplyHeadRejectsWithoutEvents) {
    MockServer server;
    // The server accepts the request but sends nothing until the limit has passed. Without a head
    // there is nothing to stream, so the call rejects and no error event is emitted.
    server.push(Script().pause(Millis{3000}));
    auto r = stream(args_for(server), testing::test_config());
    EXPECT_EQ(r.log->rejection(), "error sending request for url (" + server.url("/v1/chat/completions") + ")");
    EXPECT_TRUE(r.log->events().empty());
}

TEST(LlmStream, ARefusedConnectionRejectsWithTheSendText) {
    std::string url;
    {
        // The inner block ends the server before the call is made, leaving a port that nobody
        // listens on. The address is copied out first, as it is needed afterwards.
        MockServer gone;
        url = gone.url("/v1");
    }
    auto r = stream({{"url", url}, {"body", BODY}, {"eventId", "x"}}, testing::test_config());
    EXPECT_EQ(r.log->rejection(), "error sending request for url (" + url + ")");
}

// The text names the program's limit; the tests' config sets a short one.
constexpr const char* TIME_LIMIT_TEXT = "模型回复超过 300 秒的时限，已停止接收";

// "two" is scheduled after a pause longer than the limit and must not appear. The head arrived in
// time, so the failure is an event and the call resolves.
TEST(LlmStream, TheLimitCoversTheStreamToo) {
    MockServer server;
    server.push(Script::chunked(200).chunk("one").pause(Millis{3000}).chunk("two").end_chunks());
    auto r = stream(args_for(server), testing::test_config());
    EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-chunk-ab12cd34", "llm-error-ab12cd34", "reply"}));
    auto events = r.log->events();
    // What had arrived went out before the error, which names the limit.
    EXPECT_EQ(events[0].payload, "one");
    EXPECT_EQ(events[1].payload, TIME_LIMIT_TEXT);
    EXPECT_TRUE(r.log->value().is_null());
}

// The connection closes without the final chunk. This gets the decoding text, which keeps a broken
// stream apart from one that ran out of time.
TEST(LlmStream, AStreamCutShortEndsWithTheErrorEvent) {
    MockServer server;
    server.push(Script::chunked(200).chunk("one").close());
    auto r = stream(args_for(server), testing::test_config());
    EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-chunk-ab12cd34", "llm-error-ab12cd34", "reply"}));
    EXPECT_EQ(r.log->events()[1].payload, "error decoding response body");
}

// A dot, a space and a line break are not allowed in event names. Chunk and done events are both
// dropped, yet the request runs and the call resolves with null instead of rejecting.
TEST(LlmStream, EventIdsOutsideTheNameRuleEmitNothingButStillResolve) {
    for (std::string id : {"a.b", "a b", "a\n"}) {
        MockServer server;
        server.push(Script::chunked(200).chunk("x").end_chunks());
        auto r = stream(args_for(server, {{"eventId", id}}), testing::test_config());
        EXPECT_TRUE(r.log->events().empty()) << id;
        EXPECT_TRUE(r.log->value().is_null());
    }
}

// The id is appended as it is. An empty one gives the bare name "llm-chunk-", and non-ASCII
// letters, hyphen, underscore, colon and slash are accepted.
TEST(LlmStream, EventNamesFollowTheId) {
    for (std::string id : {"", "中文id", "a-b_c:d/e"}) {
        MockServer server;
        server.push(Script::chunked(200).chunk("x").end_chunks());
        auto r = stream(args_for(server, {{"eventId", id}}), testing::test_config());
        EXPECT_EQ(event_names(*r.log), (std::vector<std::string>{"llm-chunk-" + id, "llm-done-" + id, "reply"}));
    }
}

// Both threads use one server and one config and receive the same text, so only the event names
// can tell their streams apart. Each log must hold its own two chunks and one done event.
TEST(LlmStream, ConcurrentCallsGetOnlyTheirOwnEvents) {
    MockServer server;
    server.push(Script::chunked(200).chunk("p1").pause(Millis{50}).chunk("p2").end_chunks());
    const RelayConfig config = testing::test_config();
    StreamRun a, b;
    std::thread ta([&] { a = stream(args_for(server, {{"eventId", "aaaa"}}), config); });
    std::thread tb([&] { b = stream(args_for(server, {{"eventId", "bbbb"}}), config); });
    // The joins must come before the logs are read, since each thread assigns its own result.
    ta.join();
    tb.join();
    EXPECT_EQ(event_names(*a.log),
              (std::vector<std::string>{"llm-chunk-aaaa", "llm-chunk-aaaa", "llm-done-aaaa", "reply"}));
    EXPECT_EQ(event_names(*b.log),
              (std::vector<std::string>{"llm-chunk-bbbb", "llm-chunk-bbbb", "llm-done-bbbb", "reply"}));
}

// A page behind the call's log: every event is recorded there as it is emitted; a page that
// runs events (`runs`) takes them one at a time on its own thread, each costing it a fixed
// amount of work, and one that does not keeps them all. It counts the chunk bytes it has been
// sent but not yet run.
class PacedPage : public bridge::EventSink {
public:
    // The thread starts in the constructor's body, when all the members it uses have been
    // initialized. If runs is false, worker_ stays empty and the queue only grows.
    PacedPage(std::shared_ptr<testing::CallLog> log, bool runs) : log_(std::move(log)) {
        if (runs) worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~PacedPage() override {
        worker_.request_stop();
        cv_.notify_all();
    }
    // An untracked event takes the same path with an empty callback, so run can call taken without
    // checking for one.
    void emit(std::string_view name, const bridge::OrderedJson& payload) override {
        emit_tracked(name, payload, [] {});
    }
    void emit_tracked(std::string_view name, const bridge::OrderedJson& payload, std::function<void()> taken) override {
        // Logging happens on emission, not when the page gets round to the event. The log
        // therefore shows what the relay sent even if the page runs nothing.
        log_->emit(name, payload);
        std::lock_guard lock(mutex_);
        // Only text counts towards the waiting bytes; the done event's null payload adds 0 but is
        // still queued.
        const std::size_t size = payload.is_string() ? payload.get_ref<const std::string&>().size() : 0;
        waiting_bytes_ += size;
        // The peak is updated under the same lock as the sum, so no moment between an emit and the
        // worker's subtraction is missed.
        most_waiting_ = std::max(most_waiting_, waiting_bytes_);
        // The callback is kept with its event and called once the event has been run. A page
        // without a worker does not call it at all, which is how the relay learns that the page is
        // behind.
        queue_.push_back({size, std::move(taken)});
        cv_.notify_all();
    }
    std::size_t most_waiting() {
        // The lock is needed because the worker may still be running queued events when the test
        // asks.
        std::lock_guard lock(mutex_);
        return most_waiting_;
    }

private:
    struct Held {
        std::size_t size;
        std::function<void()> taken;
    };
    void run(std::stop_token stop) {
        for (;;) {
            Held next;
            {
                // The lock covers only the taking of an event. It is released before the work
                // loop, so the relay can go on emitting while the page is busy.
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stop.stop_requested() || !queue_.empty(); });
                // The wait ends with an empty queue only after a stop request. Events still queued
                // at that point are run first, so the destructor waits for them.
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            // A script run costs the page the same whatever the event's size.
            for (int i = 0; i < 2'000'000; ++i) work_ = work_ * 6364136223846793005ULL + 1442695040888963407ULL;
            {
                std::lock_guard lock(mutex_);
                // The bytes are subtracted after the work, so the event being run still counts as
                // waiting. This has to come before taken is called: otherwise the relay could send
                // more while the old event was still counted, and the peak would be too high.
                waiting_bytes_ -= next.size;
            }
            // Called without the lock, since the callback may let the relay emit again, and
            // emit_tracked takes the same mutex.
            next.taken();
        }
    }

    std::shared_ptr<testing::CallLog> log_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Held> queue_;
    std::size_t waiting_bytes_ = 0, most_waiting_ = 0;
    // Touched by the worker alone, so it needs no lock.
    std::uint64_t work_ = 1;
    std::jthread worker_;  // last: stopped before the members it uses go
};

// 16 MiB of text with characters of one to four bytes, in frames of 4093 bytes that cut
// through many of them.
Script fast_reply(std::string& sent) {
    // One unit is 32 bytes, so sent ends up at exactly 16 MiB, or 524288 units. The caller keeps
    // it as the expected text.
    const std::string unit = "data: {\"c\":\"中文😀é abc\"}\n\n";
    while (sent.size() < (std::size_t{16} << 20)) sent += unit;
    Script script = Script::chunked(200, {{"Content-Type", "text/event-stream"}});
    // 4093 leaves 29 when divided by 32, so each cut falls three bytes earlier in the unit than
    // the one before, and over time at every position in it. There are 4100 frames; substr
    // shortens the last to 9 bytes.
    for (std::size_t at = 0; at < sent.size(); at += 4093) script.chunk(std::string_view(sent).substr(at, 4093));
    return std::move(script.end_chunks());
}

// What a page that is behind may hold (1 MiB, and the 512 KiB event that crossed that line),
// plus what waits in the relay: one more event's worth and the piece that filled it.
constexpr std::size_t MOST_HELD = 2 * (std::size_t{1} << 20) + 64 * 1024;

TEST(LlmStream, ASlowPageGetsEveryByteInOrderWhileLittleWaitsForIt) {
    MockServer server;
    std::string sent;
    server.push(fast_reply(sent));
    RelayConfig config = testing::test_config();
    config.llm_stream_timeout = Millis{120'000};  // this test is about pace, not the limit
    auto t = make_call("llm_stream", args_for(server));
    auto page = std::make_shared<PacedPage>(t.log, true);
    // The page must be put in place before the run. It writes to the same log as the reply, so the
    // order of events and reply can still be checked.
    t.call.events = page;
    run_llm_stream(t.call, config);

    const auto events = t.log->events();
    ASSERT_GE(events.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i].name, "llm-chunk-ab12cd34");
        const std::string& text = events[i].payload.get_ref<const std::string&>();
        // Each event is checked alone, because the joined text would look right even if a
        // character had been spread over two events.
        EXPECT_TRUE(engine::text::is_valid_utf8(text)) << i;  // no character cut in two
        joined += text;
    }
    // A plain comparison with the two sizes is used so that a failure does not print 16 MiB of
    // text.
    EXPECT_TRUE(joined == sent) << joined.size() << " of " << sent.size() << " bytes";
    EXPECT_EQ(events.back().name, "llm-done-ab12cd34");
    EXPECT_EQ(event_names(*t.log).back(), "reply");
    // The peak, not the final count, shows that the relay waited for the page: by the end
    // everything has been sent either way.
    EXPECT_LE(page->most_waiting(), MOST_HELD);
}

// This page calls no callback, so the relay stops reading and only the time limit can end the
// call. That is why the short limit of the test config is kept here.
TEST(LlmStream, APageThatRunsNothingStopsTheReadingUntilTheLimit) {
    MockServer server;
    std::string sent;
    server.push(fast_reply(sent));
    auto t = make_call("llm_stream", args_for(server));
    auto page = std::make_shared<PacedPage>(t.log, false);
    t.call.events = page;
    run_llm_stream(t.call, testing::test_config());

    const auto events = t.log->events();
    ASSERT_GE(events.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) joined += events[i].payload.get_ref<const std::string&>();
    // What was read reached the page, and only about as much as it may hold was read. The
    // reading may have stopped inside a character, which then ends the text as U+FFFD.
    if (joined.ends_with("\xEF\xBF\xBD")) joined.resize(joined.size() - 3);
    // The rest of the reply was not read, so what arrived must be an unbroken beginning of it,
    // with nothing skipped.
    EXPECT_TRUE(sent.starts_with(joined)) << joined.size() << " bytes";
    // As no event is taken, the total sent equals what the page holds, and the same bound applies
    // to it.
    EXPECT_LE(joined.size(), MOST_HELD);
    EXPECT_EQ(events.back().name, "llm-error-ab12cd34");
    EXPECT_EQ(events.back().payload, TIME_LIMIT_TEXT);
    EXPECT_EQ(event_names(*t.log).back(), "reply");
}

TEST(LlmStream, ConnectsOnlyThroughThePinnedAddress) {
    // The server listens on 127.0.0.2 only; "localhost" reaches it only through the pin.
    MockServer server("127.0.0.2");
    server.push(Script::chunked(200).chunk("pinned").end_chunks());
    RelayConfig config = testing::test_config({{"localhost", {"127.0.0.2"}}});
    auto r =
        stream({{"url", "http://localhost:" + std::to_string(server.port()) + "/v1"}, {"body", BODY}, {"eventId", "p"}},
               config);
    ASSERT_EQ(r.log->events().size(), 2u);
    EXPECT_EQ(r.log->events()[0].payload, "pinned");
    ASSERT_EQ(server.requests().size(), 1u);
    // The Host header keeps the name from the URL; the pinned address decides only where the
    // connection goes.
    EXPECT_EQ(server.requests()[0].header("host"), "localhost:" + std::to_string(server.port()));
}

}  // namespace
}  // namespace quorvel::relay
