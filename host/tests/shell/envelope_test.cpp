/*
 * Checks the text that passes between a page and its host in both directions, and the rule that
 * decides where a navigation goes. A page message is JSON with the secret under `s`, the command
 * under `c` and the arguments under `a`; reading it gives the command with its arguments, or an
 * error text. Replies go back as JSON text, and events as a script that calls `deliver`. Each test
 * calls one function on literal input, so there is no order between them.
 */
#include <gtest/gtest.h>

#include "shell/envelope.hpp"
#include "shell/navigation_rules.hpp"
#include "shell/page_script.hpp"

using namespace quorvel::shell;

namespace {

constexpr std::string_view SECRET = "0123456789abcdef";

TEST(ReadPageMessage, WithTheSecret) {
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":"list_themes","a":{"x":[1,2]}})", SECRET);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->command, "list_themes");
    EXPECT_EQ(m->args.dump(), R"({"x":[1,2]})");
}

TEST(ReadPageMessage, MissingArgsAreAnEmptyObject) {
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":"list_themes"})", SECRET);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->args.is_object());
    EXPECT_TRUE(m->args.empty());
}

// Each case must give the same REFUSED_TEXT, so the error does not tell which check failed.
class Refused : public ::testing::TestWithParam<const char*> {};
TEST_P(Refused, WithoutTheSecret) {
    auto m = read_page_message(GetParam(), SECRET);
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error(), REFUSED_TEXT);
}
// The near misses matter most: one secret ends in F instead of f, so case counts, and one is a
// character short, so a prefix is not enough. The last case has the right secret but also the byte
// FF, which is never valid in UTF-8, so the message fails as JSON.
INSTANTIATE_TEST_SUITE_P(Messages, Refused,
                         ::testing::Values(R"({"c":"list_themes","a":{}})", R"({"s":"","c":"list_themes"})",
                                           R"({"s":"0123456789abcdeF","c":"list_themes"})",
                                           R"({"s":"0123456789abcde","c":"list_themes"})",
                                           R"({"s":123,"c":"list_themes"})", R"(["0123456789abcdef"])", "null",
                                           "not json", "", "{\"s\":\"0123456789abcdef\",\"c\":\"\xFF\"}"));

// Both sides are empty and therefore equal. A plain comparison would accept this, so an empty
// secret needs a rule of its own.
TEST(ReadPageMessage, EmptySecretNeverMatches) {
    EXPECT_FALSE(read_page_message(R"({"s":"","c":"x"})", "").has_value());
}

TEST(ReadPageMessage, CommandMustBeText) {
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":5})", SECRET);
    ASSERT_FALSE(m.has_value());
    // The secret was right, so the sender gets a different error from the general refusal.
    EXPECT_NE(m.error(), REFUSED_TEXT);
}

TEST(ReplyEnvelope, Forms) {
    // The value is JSON text already and goes in unquoted: an array stays an array, and the error
    // text brings its own quotes. An empty value becomes null, since nothing after the colon would
    // not parse.
    EXPECT_EQ(reply_envelope({true, R"([{"id":"a"}])"}), R"({"ok":true,"value":[{"id":"a"}]})");
    EXPECT_EQ(reply_envelope({false, R"("请求地址格式无效")"}), R"({"ok":false,"value":"请求地址格式无效"})");
    EXPECT_EQ(reply_envelope({true, ""}), R"({"ok":true,"value":null})");
}

TEST(PageScript, CarriesTheSecretOnce) {
    const std::string s = page_script("feedbeef");
    EXPECT_EQ(s.find("@SECRET@"), std::string::npos);
    const size_t at = s.find("\"feedbeef\"");
    ASSERT_NE(at, std::string::npos);
    // `at` is the opening quote and `at + 1` the first letter of the secret, so a search from `at
    // + 2` can only find a second copy.
    EXPECT_EQ(s.find("feedbeef", at + 2), std::string::npos);
}

TEST(EventScript, JsonEncodesTheName) {
    // The quote in the name is escaped, while the payload is JSON already and goes in unchanged.
    // The `&&` makes the script do nothing where the host object is absent.
    EXPECT_EQ(event_script("llm-chunk-abc\"x", "\"hi\""),
              "window.__QUORVEL_HOST__&&window.__QUORVEL_HOST__.deliver(\"llm-chunk-abc\\\"x\",\"hi\");");
}

struct NavCase {
    const char* uri;
    bool link;
    bool new_window;
    Navigation expected;
};
class Nav : public ::testing::TestWithParam<NavCase> {};
TEST_P(Nav, Classify) {
    EXPECT_EQ(classify_navigation(GetParam().uri, "app://localhost", GetParam().link, GetParam().new_window),
              GetParam().expected)
        << GetParam().uri;
}
INSTANTIATE_TEST_SUITE_P(
    Rules, Nav,
    ::testing::Values(NavCase{"app://localhost/index.html", false, false, Navigation::Stay},
                      NavCase{"app://localhost", false, false, Navigation::Stay},
                      NavCase{"app://localhost/#x", true, false, Navigation::Stay},
                      NavCase{"app://localhost.evil/x", false, false, Navigation::Refuse},
                      NavCase{"app://other/index.html", false, false, Navigation::Refuse},
                      NavCase{"about:srcdoc", false, false, Navigation::Stay},
                      NavCase{"about:blank", false, false, Navigation::Stay},
                      NavCase{"blob:app://localhost/1234", false, false, Navigation::Stay},
                      NavCase{"https://example.com/", true, false, Navigation::OpenInBrowser},
                      NavCase{"https://example.com/", true, true, Navigation::OpenInBrowser},
                      NavCase{"https://example.com/", false, false, Navigation::Refuse},
                      NavCase{"http://example.com/", true, false, Navigation::Refuse},
                      NavCase{"file:///etc/passwd", true, false, Navigation::Refuse},
                      NavCase{"javascript:alert(1)", true, false, Navigation::Refuse},
                      NavCase{"app://localhost/index.html", true, true, Navigation::Refuse},
                      NavCase{"https://", true, false, Navigation::Refuse}));

}  // namespace
