/*
 * Checks how command arguments are taken from JSON by key, and the exact error text when that
 * fails. Each reader gives either the value or a text with the key, the command and the reason.
 * The readers differ in the type they accept and in whether an absent or null key is an error or
 * simply means none. Whole texts are compared almost everywhere, so a change of wording fails
 * here.
 */
#include <gtest/gtest.h>

#include "wire/args.hpp"
#include "wire/texts.hpp"

namespace quorvel::bridge {
namespace {

TEST(BridgeTexts, NameKeyAndCommand) {
    EXPECT_EQ(command_not_found_text("foo"), "command foo not found");
    EXPECT_EQ(invalid_args_text("url", "fetch_text", "missing required key"),
              "invalid args `url` for command `fetch_text`: missing required key");
}

TEST(ReadText, ReadsAString) {
    // The number under `debug` does no harm: only the key asked for is looked at.
    auto v = read_text(Json{{"url", "https://a.test/"}, {"debug", 1}}, "url", "fetch_text");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "https://a.test/");
}

struct ArgFailure {
    const char* args;
    const char* expected;
};

// The key and command are the same for each case, so the expected texts differ only in the reason.
class ReadTextFailure : public ::testing::TestWithParam<ArgFailure> {};

TEST_P(ReadTextFailure, NamesKeyAndCommand) {
    auto v = read_text(Json::parse(GetParam().args), "themeId", "get_theme_detail");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), GetParam().expected);
}

// Arguments that are no object, such as null or [1], count as having no keys and give "missing
// required key". So does `themeid`, because case counts in keys. A null under the right key is
// present, and therefore a wrong type. Numbers and booleans are quoted with their value, while a
// sequence or map is only named.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextFailure,
    ::testing::Values(
        ArgFailure{R"({})", "invalid args `themeId` for command `get_theme_detail`: missing required key"},
        ArgFailure{R"({"themeid":"a"})", "invalid args `themeId` for command `get_theme_detail`: missing required key"},
        ArgFailure{R"(null)", "invalid args `themeId` for command `get_theme_detail`: missing required key"},
        ArgFailure{R"([1])", "invalid args `themeId` for command `get_theme_detail`: missing required key"},
        ArgFailure{
            R"({"themeId":5})",
            "invalid args `themeId` for command `get_theme_detail`: invalid type: integer `5`, expected a string"},
        ArgFailure{R"({"themeId":null})",
                   "invalid args `themeId` for command `get_theme_detail`: invalid type: null, expected a string"},
        ArgFailure{
            R"({"themeId":true})",
            "invalid args `themeId` for command `get_theme_detail`: invalid type: boolean `true`, expected a string"},
        ArgFailure{R"({"themeId":1.5})",
                   "invalid args `themeId` for command `get_theme_detail`: invalid type: floating point `1.5`, "
                   "expected a string"},
        ArgFailure{R"({"themeId":["a"]})",
                   "invalid args `themeId` for command `get_theme_detail`: invalid type: sequence, expected a string"},
        ArgFailure{R"({"themeId":{}})",
                   "invalid args `themeId` for command `get_theme_detail`: invalid type: map, expected a string"}));

// For an optional key, null means the same as leaving it out: the read succeeds and the inner
// optional is empty.
TEST(ReadOptionalText, AbsentAndNullAreNone) {
    for (const char* args : {R"({})", R"({"apiKey":null})"}) {
        auto v = read_optional_text(Json::parse(args), "apiKey", "llm_stream");
        ASSERT_TRUE(v) << args;
        EXPECT_FALSE(v->has_value()) << args;
    }
    // An empty string is a value, not none. The first dereference passes the result and the second
    // the optional inside it.
    auto v = read_optional_text(Json{{"apiKey", ""}}, "apiKey", "llm_stream");
    ASSERT_TRUE(v && v->has_value());
    EXPECT_EQ(**v, "");
}

// Optional excuses only absence and null; a number is still an error.
TEST(ReadOptionalText, WrongTypeFails) {
    auto v = read_optional_text(Json{{"apiKey", 1}}, "apiKey", "llm_stream");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(),
              "invalid args `apiKey` for command `llm_stream`: invalid type: integer `1`, expected a string");
}

TEST(ReadTextObject, ReadsPairs) {
    auto v = read_text_object(Json::parse(R"({"h":{"X-A":"1","X-B":""}})"), "h", "llm_call");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 2u);
    EXPECT_EQ((*v)[0], (std::pair<std::string, std::string>{"X-A", "1"}));
    // A pair with an empty value is kept, not skipped.
    EXPECT_EQ((*v)[1], (std::pair<std::string, std::string>{"X-B", ""}));
}

TEST(ReadTextObject, FailuresNameKeyAndCommand) {
    EXPECT_EQ(read_text_object(Json::object(), "h", "c").error(),
              "invalid args `h` for command `c`: missing required key");
    // The key is required here, so null is a wrong type and does not count as an empty map.
    EXPECT_EQ(read_text_object(Json{{"h", nullptr}}, "h", "c").error(),
              "invalid args `h` for command `c`: invalid type: null, expected a map");
    // The fault lies one level down, so the name of the inner field comes between the command and
    // the reason.
    EXPECT_EQ(read_text_object(Json::parse(R"({"h":{"X-A":1}})"), "h", "c").error(),
              "invalid args `h` for command `c`: field `X-A`: invalid type: integer `1`, expected a string");
    EXPECT_EQ(read_text_object(Json::parse(R"({"h":["a"]})"), "h", "c").error(),
              "invalid args `h` for command `c`: invalid type: sequence, expected a map");
}

TEST(ReadOptionalTextObject, AbsentAndNullAreNone) {
    for (const char* args : {R"({})", R"({"extraHeaders":null})"}) {
        auto v = read_optional_text_object(Json::parse(args), "extraHeaders", "llm_stream");
        ASSERT_TRUE(v) << args;
        EXPECT_FALSE(v->has_value()) << args;
    }
    // An empty map was still given, so the caller can tell it from none.
    auto v = read_optional_text_object(Json::parse(R"({"extraHeaders":{}})"), "extraHeaders", "llm_stream");
    ASSERT_TRUE(v && v->has_value());
    EXPECT_TRUE((*v)->empty());
    // A string is named without its content, unlike the integers above.
    auto bad = read_optional_text_object(Json::parse(R"({"extraHeaders":"x"})"), "extraHeaders", "llm_stream");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(),
              "invalid args `extraHeaders` for command `llm_stream`: invalid type: string, expected a map");
}

// Null passes here as a value like others, which sets this reader apart from the optional ones.
// Only a missing key fails, so checking the type is left to the caller.
TEST(ReadJson, AnyValueButAbsent) {
    for (const char* text : {R"({"params":null})", R"({"params":[1]})", R"({"params":{"a":1}})", R"({"params":"s"})"}) {
        Json args = Json::parse(text);
        auto v = read_json(args, "params", "weread_call");
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(*v, args["params"]) << text;
    }
    auto v = read_json(Json::object(), "params", "weread_call");
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "invalid args `params` for command `weread_call`: missing required key");
}

}  // namespace
}  // namespace quorvel::bridge
