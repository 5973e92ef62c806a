/*
 * Checks that a Responder sends exactly one reply for its call, whatever its owner does. The first
 * resolve or reject goes to the sink as JSON text and later ones are ignored; dropping an
 * unanswered responder sends a rejection. A move passes this duty on, so each test counts the
 * replies as well as reading them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "wire/call.hpp"
#include "json/json.hpp"
#include "wire/texts.hpp"
#include "wire/reply_capture.hpp"

namespace quorvel::bridge {
namespace {

using test::ReplyCapture;
using test::rejection_text;

TEST(Responder, ResolvesOnceAndIgnoresLaterAnswers) {
    // Declared before the responder, and so destroyed after it: the sink points into the capture,
    // and a responder dropped unanswered still calls it.
    ReplyCapture cap;
    Responder r(cap.sink());
    EXPECT_FALSE(r.answered());
    r.resolve(OrderedJson{{"b", 1}, {"a", 2}});
    EXPECT_TRUE(r.answered());
    r.reject("late");
    r.resolve_null();
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_TRUE(cap.only().ok);
    EXPECT_EQ(cap.only().json, R"({"b":1,"a":2})");
}

TEST(Responder, RejectionIsOneJsonString) {
    ReplyCapture cap;
    Responder r(cap.sink());
    r.reject("请求地址格式无效 \"x\"\n");
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_FALSE(cap.only().ok);
    // The rejection is JSON text, so quotes and the line break arrive escaped; parsing it gives
    // back the original words.
    EXPECT_EQ(cap.only().json, "\"请求地址格式无效 \\\"x\\\"\\n\"");
    EXPECT_EQ(rejection_text(cap.only()), "请求地址格式无效 \"x\"\n");
}

TEST(Responder, ResolveNullSendsNull) {
    ReplyCapture cap;
    Responder r(cap.sink());
    r.resolve_null();
    EXPECT_TRUE(cap.only().ok);
    EXPECT_EQ(cap.only().json, "null");
}

TEST(Responder, DroppedUnansweredRejectsWithInternalError) {
    ReplyCapture cap;
    { Responder r(cap.sink()); }
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_FALSE(cap.only().ok);
    EXPECT_EQ(rejection_text(cap.only()), internal_error_text());
}

TEST(Responder, MoveTransfersTheDuty) {
    ReplyCapture cap;
    Responder a(cap.sink());
    Responder b(std::move(a));
    EXPECT_TRUE(a.answered());  // NOLINT(bugprone-use-after-move): moved-from owes nothing
    b.resolve(OrderedJson(true));
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_EQ(cap.only().json, "true");
}

TEST(Responder, MoveAssignmentOverAnUnansweredCallRejectsThatCall) {
    ReplyCapture first, second;
    Responder a(first.sink());
    Responder b(second.sink());
    // The call held by `a` would lose its responder here, so it is rejected before `a` takes over
    // the second call.
    a = std::move(b);
    ASSERT_EQ(first.count(), 1u);
    EXPECT_EQ(rejection_text(first.only()), internal_error_text());
    a.resolve_null();
    ASSERT_EQ(second.count(), 1u);
    EXPECT_EQ(second.only().json, "null");
}

TEST(Responder, DefaultConstructedOwesNothing) {
    Responder r;
    EXPECT_TRUE(r.answered());
    r.resolve_null();  // no sink: nothing happens, nothing throws
}

TEST(Responder, InvalidUtf8IsReplacedNotThrown) {
    ReplyCapture cap;
    Responder r(cap.sink());
    // The lone \xFF and the unfinished \xC3 are replaced one by one, giving two U+FFFD characters.
    r.resolve(OrderedJson{{"text", std::string("ab\xFF\xC3")}});
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_TRUE(cap.only().ok);
    EXPECT_EQ(cap.only().json, "{\"text\":\"ab\xEF\xBF\xBD\xEF\xBF\xBD\"}");
}

TEST(Responder, InvalidUtf8InRejectionIsReplaced) {
    ReplyCapture cap;
    Responder r(cap.sink());
    r.reject(std::string("bad \x80 byte"));
    EXPECT_EQ(rejection_text(cap.only()), "bad \xEF\xBF\xBD byte");
}

TEST(Responder, SinkThatThrowsDoesNotEscapeAndCountsAsAnswered) {
    int calls = 0;
    Responder r([&](Reply) {
        ++calls;
        throw std::runtime_error("transport gone");
    });
    EXPECT_NO_THROW(r.resolve_null());
    // The reply counts as given once the sink was called, so a failed delivery is not tried again.
    EXPECT_TRUE(r.answered());
    EXPECT_EQ(calls, 1);
}

TEST(Responder, ValueTooDeepToSerialiseIsRejectedInstead) {
    OrderedJson deep = OrderedJson::array();
    // Starts from one empty array and wraps it MAX_JSON_DEPTH times, ending one level above the
    // limit.
    for (std::size_t i = 0; i < json::MAX_JSON_DEPTH; ++i) deep = OrderedJson::array({std::move(deep)});
    ReplyCapture cap;
    Responder r(cap.sink());
    r.resolve(deep);
    ASSERT_EQ(cap.count(), 1u);
    EXPECT_FALSE(cap.only().ok);
    EXPECT_NE(rejection_text(cap.only()).find("嵌套过深"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::bridge
