/*
 * Drives invoke_handler from outside: a test builds a call whose responder feeds a ReplyCapture,
 * hands it over and inspects the reply. Sync commands have answered by the time invoke_handler
 * returns, while network commands answer from another thread, so tests must wait for those.
 * Credential commands run against a FakeStore whose contents and counters the tests can read, and
 * network bodies are supplied through a table chosen by each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "bridge/dispatcher.hpp"
#include "wire/args.hpp"
#include "wire/fake_store.hpp"
#include "wire/reply_capture.hpp"
#include "wire/texts.hpp"

namespace quorvel::bridge {
namespace {

using test::FakeStore;
using test::ReplyCapture;
using test::rejection_text;

// Ties the call to cap through the responder, so whichever code answers the call, the reply lands
// in cap.
Call make_call(std::string name, Json args, ReplyCapture& cap) {
    return Call{std::move(name), std::move(args), Responder(cap.sink()), nullptr};
}

// The store is shared by pointer, but the network table belongs to the harness. Tests therefore
// keep the harness alive until their network calls have answered.
struct Harness {
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::vector<NetworkCommand> network;
    Services services() const { return Services{store, network}; }
};

// Sends one call and returns its single reply (waiting for a task when needed).
Reply send(const Harness& h, std::string name, Json args) {
    ReplyCapture cap;
    bool handled = invoke_handler(make_call(std::move(name), std::move(args), cap), h.services());
    EXPECT_TRUE(handled);
    // A sync command has already replied here, so this matters for network commands, whose task
    // may still be running.
    EXPECT_TRUE(cap.wait_for_reply());
    // Give a faulty second answer time to show up before counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(cap.count(), 1u);
    return cap.only();
}

// An unknown name is reported by returning false, with no reply sent. The caller then owns the
// call as before and has to answer it.
TEST(Dispatcher, NamesThatAreNoCommandAreLeftToTheTransport) {
    Harness h;
    for (const char* name : {"", "LIST_THEMES", "List_themes", "list_themes_", "llm_get_keys", "fetch_tex",
                             "plugin:dialog|open", "a_name_that_is_far_too_long_to_be_one"}) {
        ReplyCapture cap;
        Call call = make_call(name, Json{{"provider", "openai"}}, cap);
        // std::move is just a cast to an rvalue reference; the handler must not move anything out
        // of the call unless it accepts it. The checks below depend on that.
        EXPECT_FALSE(invoke_handler(std::move(call), h.services())) << name;
        // Untouched: the transport still holds the duty to answer.
        EXPECT_FALSE(call.responder.answered()) << name;  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(call.name, name);
        EXPECT_EQ(call.args, (Json{{"provider", "openai"}}));
        // Plays the transport's part: the responder left in the call must still be able to deliver
        // a rejection.
        call.responder.reject(command_not_found_text(call.name));
        EXPECT_EQ(rejection_text(cap.only()), command_not_found_text(name));
    }
    // The arguments name a valid provider, so a near miss such as "llm_get_keys" wrongly taken for
    // "llm_get_key" could reach the store and raise a counter.
    EXPECT_EQ(h.store->gets + h.store->sets + h.store->removes, 0);
}

TEST(Dispatcher, SyncCommandsAnswerBeforeReturning) {
    Harness h;
    ReplyCapture cap;
    ASSERT_TRUE(invoke_handler(make_call("llm_key_status", Json{{"provider", "openai"}}, cap), h.services()));
    // Counted without waiting, so an answer that arrived later from another thread would fail
    // here.
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_TRUE(cap.only().ok);
    EXPECT_EQ(cap.only().json, "false");
}

// The steps build on each other: one harness means one store, so each call sees what the earlier
// ones saved or cleared.
TEST(Dispatcher, CredentialCommandsEndToEnd) {
    Harness h;
    // The key is trimmed on its way in: "  sk-1 " is read back below as "sk-1".
    EXPECT_EQ(send(h, "llm_save_key", Json{{"provider", "openai"}, {"apiKey", "  sk-1 "}}).json, "null");
    EXPECT_EQ(send(h, "llm_key_status", Json{{"provider", "openai"}}).json, "true");
    // The additional "debug" argument has no effect, as unknown arguments are ignored.
    EXPECT_EQ(send(h, "llm_get_key", Json{{"provider", "openai"}, {"debug", true}}).json, "\"sk-1\"");
    EXPECT_EQ(send(h, "llm_clear_key", Json{{"provider", "openai"}}).json, "null");
    // A missing key is a successful reply of null, not a rejection.
    EXPECT_EQ(send(h, "llm_get_key", Json{{"provider", "openai"}}).json, "null");
    EXPECT_EQ(send(h, "weread_key_status", Json::object()).json, "false");
    EXPECT_EQ(send(h, "weread_save_key", Json{{"apiKey", " wrk_abc "}}).json, "null");
    // A command that takes no arguments accepts null in place of an object.
    EXPECT_EQ(send(h, "weread_key_status", nullptr).json, "true");
    EXPECT_EQ(send(h, "weread_clear_key", Json::object()).json, "null");
    EXPECT_EQ(send(h, "weread_key_status", Json::object()).json, "false");
}

// Provider names are case sensitive, so "Openai" is refused. The argument itself was readable,
// which is why the body's text arrives without the "invalid args" wording around it.
TEST(Dispatcher, BodyFailureIsTheRejectionText) {
    Harness h;
    Reply r = send(h, "llm_save_key", Json{{"provider", "Openai"}, {"apiKey", "k"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rejection_text(r), "不支持该服务商");
}

// args is JSON text that the test parses, and expected is the complete rejection text, so any
// change of wording shows.
struct ArgCase {
    const char* command;
    const char* args;
    const char* expected;
};

class SyncArgumentFailure : public ::testing::TestWithParam<ArgCase> {};

TEST_P(SyncArgumentFailure, RejectedBeforeTheBodyRuns) {
    Harness h;
    Reply r = send(h, GetParam().command, Json::parse(GetParam().args));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rejection_text(r), GetParam().expected);
    // Zero counters show that a call with a bad argument left the store alone.
    EXPECT_EQ(h.store->gets + h.store->sets + h.store->removes, 0);
}

// The first argument that fails is the one reported: {"title":1} for gzh_wrap_preview names the
// missing html, not the wrongly typed title. Names match exactly, so "HTML" and "api_key" count as
// missing, and so does a key looked up in an array such as []. A record in array form must have
// its full length: three values for LumoraPlanArgs are refused because it has four.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncArgumentFailure,
    ::testing::Values(
        ArgCase{"gzh_render", R"({})", "invalid args `args` for command `gzh_render`: missing required key"},
        ArgCase{"gzh_render", R"({"args":{"markdown":""}})",
                "invalid args `args` for command `gzh_render`: missing field `theme_id`"},
        ArgCase{"gzh_render", R"({"args":"x"})",
                "invalid args `args` for command `gzh_render`: invalid type: string, expected struct GzhRenderArgs"},
        ArgCase{"get_theme_detail", R"({"themeId":7})",
                "invalid args `themeId` for command `get_theme_detail`: invalid type: integer `7`, expected a string"},
        ArgCase{"gzh_validate", R"({"HTML":"x"})",
                "invalid args `html` for command `gzh_validate`: missing required key"},
        ArgCase{"gzh_wrap_preview", R"({"html":"x"})",
                "invalid args `title` for command `gzh_wrap_preview`: missing required key"},
        ArgCase{"gzh_wrap_preview", R"({"title":1})",
                "invalid args `html` for command `gzh_wrap_preview`: missing required key"},
        ArgCase{"lumora_plan", R"({"args":["lifestyle",0.2,false]})",
                "invalid args `args` for command `lumora_plan`: invalid length 3, expected struct LumoraPlanArgs with "
                "4 elements"},
        ArgCase{"llm_key_status", R"({})",
                "invalid args `provider` for command `llm_key_status`: missing required key"},
        ArgCase{"llm_get_key", R"({"provider":null})",
                "invalid args `provider` for command `llm_get_key`: invalid type: null, expected a string"},
        ArgCase{"llm_save_key", R"({"provider":"openai"})",
                "invalid args `apiKey` for command `llm_save_key`: missing required key"},
        ArgCase{"llm_save_key", R"({"provider":"openai","apiKey":123})",
                "invalid args `apiKey` for command `llm_save_key`: invalid type: integer `123`, expected a string"},
        ArgCase{"llm_save_key", R"({"apiKey":"k"})",
                "invalid args `provider` for command `llm_save_key`: missing required key"},
        ArgCase{"llm_clear_key", R"([])", "invalid args `provider` for command `llm_clear_key`: missing required key"},
        ArgCase{"weread_save_key", R"({"api_key":"wrk_1"})",
                "invalid args `apiKey` for command `weread_save_key`: missing required key"}));

TEST(Dispatcher, NoStoreConfiguredIsAnAnswerNotACrash) {
    Harness h;
    h.store = nullptr;
    Reply r = send(h, "weread_key_status", Json::object());
    EXPECT_FALSE(r.ok);
    // Just the start is compared, which leaves the detail after the colon free to change.
    EXPECT_TRUE(rejection_text(r).starts_with("无法访问系统凭据库: ")) << rejection_text(r);
}

// Each method throws something different: a std::runtime_error, a plain int and a std::bad_alloc.
// The int does not derive from std::exception, so a handler for that type alone would let it
// escape.
class ThrowingStore final : public CredentialStore {
public:
    std::expected<std::string, StoreError> get(std::string_view) override {
        throw std::runtime_error("store exploded");
    }
    std::expected<void, StoreError> set(std::string_view, std::string_view) override { throw 7; }
    std::expected<void, StoreError> remove(std::string_view) override { throw std::bad_alloc(); }
};

TEST(Dispatcher, ExceptionsInSyncBodiesBecomeRejections) {
    // An empty network table is enough, since the commands used here are all sync.
    Services services{std::make_shared<ThrowingStore>(), {}};
    struct Case {
        const char* name;
        Json args;
    };
    // A status, a save and a clear command, so that failures are met along different store
    // operations.
    for (const Case& c : {Case{"llm_key_status", Json{{"provider", "openai"}}},
                          Case{"llm_save_key", Json{{"provider", "openai"}, {"apiKey", "k"}}},
                          Case{"weread_clear_key", Json::object()}}) {
        ReplyCapture cap;
        bool handled = true;
        // handled is declared outside because the macro wraps a statement. If the call threw,
        // handled would stay true and this check would be the one to fail.
        EXPECT_NO_THROW(handled = invoke_handler(make_call(c.name, c.args, cap), services));
        EXPECT_TRUE(handled);
        ASSERT_EQ(cap.count(), 1u) << c.name;
        EXPECT_FALSE(cap.only().ok);
        // internal_error_text and unexpected_failure_text both begin with these words, so either
        // passes.
        EXPECT_TRUE(rejection_text(cap.only()).starts_with("内部错误")) << rejection_text(cap.only());
    }
}

TEST(Dispatcher, StoredBytesThatAreNotUtf8AreAnsweredReplaced) {
    Harness h;
    // The literal is split because "e" is a hex digit: written together, \xFEe would be read as
    // one longer escape.
    h.store->items["llm-key-openai"] =
        "sk-\xFF\xFE"
        "end";
    Reply r = send(h, "llm_get_key", Json{{"provider", "openai"}});
    EXPECT_TRUE(r.ok);
    // Each invalid byte becomes its own U+FFFD, which is EF BF BD in UTF-8, so two bad bytes give
    // two of them. The reply still counts as a success.
    EXPECT_EQ(r.json,
              "\"sk-\xEF\xBF\xBD\xEF\xBF\xBD"
              "end\"");
}

// ---- network commands ----

TEST(Dispatcher, NetworkCommandWithoutBodyAnswersNotAvailableFromItsTask) {
    // The harness starts with an empty network table, so none of these commands has a body. Their
    // missing arguments do not matter, as there is no body to read them.
    Harness h;
    for (const char* name : {"llm_stream", "llm_call", "weread_call", "image_generate", "image_style_transfer",
                             "fetch_text", "payment_create_order", "payment_get_order"}) {
        Reply r = send(h, name, Json::object());
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(rejection_text(r), not_available_text(name));
    }
}

// Filled in by fetch_text_body, which as a plain function has no captures to write to. The members
// are atomic because task threads write them while the test thread reads them, and they outlive a
// single test, so a test that counts has to reset them first.
struct Probe {
    static inline std::atomic<std::thread::id> thread{};
    static inline std::atomic<int> requests{0};
};

void fetch_text_body(Call& call, const Services&) {
    Probe::thread = std::this_thread::get_id();
    auto url = read_text(call.args, "url", call.name);
    if (!url) return call.responder.reject(url.error());
    // Reached after url has been read, so rejected calls are not counted.
    ++Probe::requests;
    call.responder.resolve(OrderedJson("body of " + *url));
}

void throwing_body(Call&, const Services&) { throw std::runtime_error("boom"); }
// An int carries no message, so the test for this body can expect no more than the general wording
// at the start.
void throwing_other(Call&, const Services&) { throw 42; }
// Returns without answering. The call must then be rejected with internal_error_text once its
// responder is dropped.
void silent_body(Call&, const Services&) {}
// Answers twice. The first answer stands and the second must have no effect.
void double_body(Call& call, const Services&) {
    call.responder.resolve_null();
    call.responder.reject("second");
}
void store_reading_body(Call& call, const Services& services) {
    auto key = services.credentials->get(WEREAD_ACCOUNT);
    // Any store failure, a missing entry included, is answered as "none".
    call.responder.resolve(OrderedJson(key ? *key : "none"));
}
// Reports whether each optional argument carried a value rather than the value itself. Both are
// read before either is checked, so when both are bad the error for apiKey is the one reported.
void stream_body(Call& call, const Services&) {
    auto key = read_optional_text(call.args, "apiKey", call.name);
    auto headers = read_optional_text_object(call.args, "extraHeaders", call.name);
    if (!key) return call.responder.reject(key.error());
    if (!headers) return call.responder.reject(headers.error());
    call.responder.resolve(OrderedJson{{"key", key->has_value()}, {"headers", headers->has_value()}});
}

TEST(Dispatcher, NetworkBodyRunsOnItsOwnThreadAndReadsItsArguments) {
    Harness h;
    h.network = {{"fetch_text", fetch_text_body}};
    // Other tests use the same body and raise the counter, so it starts from zero here.
    Probe::requests = 0;
    Reply r = send(h, "fetch_text", Json{{"url", "http://127.0.0.1/x"}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, "\"body of http://127.0.0.1/x\"");
    // send has waited for the reply, so the body has already stored its thread id.
    EXPECT_NE(Probe::thread.load(), std::this_thread::get_id());

    // Without url: rejected by the task, and no request is made.
    r = send(h, "fetch_text", Json{{"URL", "http://127.0.0.1/x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rejection_text(r), "invalid args `url` for command `fetch_text`: missing required key");
    // Still the 1 from the first call: "URL" does not match "url", so the second call added
    // nothing.
    EXPECT_EQ(Probe::requests.load(), 1);
}

TEST(Dispatcher, NetworkCallReturnsBeforeTheTaskAnswers) {
    Harness h;
    // Static, so the lambda can use it without a capture. It is set again below because a static
    // keeps its value when the test is repeated in one process.
    static std::atomic<bool> release{false};
    release = false;
    h.network = {{"llm_call", [](Call& call, const Services&) {
                      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      call.responder.resolve_null();
                  }}};
    ReplyCapture cap;
    ASSERT_TRUE(invoke_handler(make_call("llm_call", Json::object(), cap), h.services()));
    // Not a race: the body cannot answer while release is false. If the body ran on the calling
    // thread, invoke_handler would never have returned.
    EXPECT_EQ(cap.count(), 0u);
    // Has to come before the wait, as the task loops until it sees this.
    release = true;
    ASSERT_TRUE(cap.wait_for_reply());
    EXPECT_EQ(cap.only().json, "null");
}

// Leaving an argument out and passing null both read as no value. An empty object is a value, so
// extraHeaders given as {} yields true.
TEST(Dispatcher, AbsentOptionalArgumentsReadLikeNull) {
    Harness h;
    h.network = {{"llm_stream", stream_body}};
    EXPECT_EQ(send(h, "llm_stream", Json::object()).json, R"({"key":false,"headers":false})");
    EXPECT_EQ(send(h, "llm_stream", Json{{"apiKey", nullptr}, {"extraHeaders", nullptr}}).json,
              R"({"key":false,"headers":false})");
    EXPECT_EQ(send(h, "llm_stream", Json{{"apiKey", "k"}, {"extraHeaders", Json::object()}}).json,
              R"({"key":true,"headers":true})");
}

TEST(Dispatcher, EveryNetworkCallIsAnsweredExactlyOnce) {
    Harness h;
    // One body for each way to go wrong: a standard exception, a thrown int, no answer, and two
    // answers. The first three must end in a rejection, the last in its first answer.
    h.network = {{"image_generate", throwing_body},
                 {"payment_get_order", throwing_other},
                 {"fetch_text", silent_body},
                 {"llm_call", double_body}};
    Reply r = send(h, "image_generate", Json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rejection_text(r), unexpected_failure_text("boom"));
    r = send(h, "payment_get_order", Json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(rejection_text(r).starts_with("内部错误")) << rejection_text(r);
    r = send(h, "fetch_text", Json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rejection_text(r), internal_error_text());
    r = send(h, "llm_call", Json::object());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, "null");
}

// The value is put into the harness's store from the test thread and read by the body in its task,
// so the reply proves that both use the same store.
TEST(Dispatcher, NetworkBodySeesTheSharedStore) {
    Harness h;
    h.store->items[std::string(WEREAD_ACCOUNT)] = "wrk_secret";
    h.network = {{"weread_call", store_reading_body}};
    EXPECT_EQ(send(h, "weread_call", Json::object()).json, "\"wrk_secret\"");
}

// At namespace scope because waiting_store_body is a plain function and the table naming it is
// static.
std::atomic<bool> g_release{false};

// Holds the task back until the test has dropped its own handles, then reads the store through the
// services the task was given.
void waiting_store_body(Call& call, const Services& s) {
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    store_reading_body(call, s);
}

// The program's network table is static; only the store handle is shared.
const NetworkCommand WAITING_TABLE[] = {{"weread_call", waiting_store_body}};

TEST(Dispatcher, CallerMayDropItsServicesWhileATaskRuns) {
    g_release = false;
    // Declared outside the inner block because the reply arrives after that block has ended.
    ReplyCapture cap;
    {
        // Both this pointer and the Services end with the block. From then on the store lives just
        // as long as the running task holds a share of it.
        auto store = std::make_shared<FakeStore>();
        store->items[std::string(WEREAD_ACCOUNT)] = "kept";
        Services services{store, WAITING_TABLE};
        ASSERT_TRUE(invoke_handler(make_call("weread_call", Json::object(), cap), services));
    }
    // Set after the block, so the store is read when the caller's handles are gone. Setting it
    // earlier would let the task finish first and prove nothing.
    g_release = true;
    ASSERT_TRUE(cap.wait_for_reply());
    EXPECT_EQ(cap.only().json, "\"kept\"");
}

TEST(Dispatcher, ManyTasksAtOnceEachAnswerTheirOwnCall) {
    Harness h;
    h.network = {{"fetch_text", fetch_text_body}};
    constexpr std::size_t N = 64;
    // Sized up front, so the captures do not move in memory while tasks deliver to them.
    std::vector<ReplyCapture> caps(N);
    for (std::size_t i = 0; i < N; ++i) {
        ASSERT_TRUE(invoke_handler(make_call("fetch_text", Json{{"url", std::to_string(i)}}, caps[i]), h.services()));
    }
    // Tasks may finish in any order. Waiting on each capture in turn still pairs replies with
    // calls: call 7 must give "body of 7", whichever task ended first.
    for (std::size_t i = 0; i < N; ++i) {
        ASSERT_TRUE(caps[i].wait_for_reply());
        EXPECT_EQ(caps[i].only().json, "\"body of " + std::to_string(i) + "\"");
    }
}

}  // namespace
}  // namespace quorvel::bridge
