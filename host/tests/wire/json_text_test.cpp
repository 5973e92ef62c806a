/*
 * Pins down the nesting check that works on raw JSON text, and the compact dump that replaces
 * invalid UTF-8.
 */
#include <gtest/gtest.h>

#include "wire/json_text.hpp"

namespace quorvel::bridge {
namespace {

std::string nested(std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(CheckJsonDepth, AcceptsUpToTheLimit) {
    EXPECT_TRUE(check_json_depth(nested(MAX_JSON_DEPTH, '[', ']')));
    // Object, array, object, array make 4 levels, and the limit is inclusive. The text has five
    // openers, so closers must lower the count again.
    EXPECT_TRUE(check_json_depth(R"({"a":[{"b":[]}],"c":{}})", 4));
    EXPECT_TRUE(check_json_depth("", 0));
    EXPECT_TRUE(check_json_depth("5", 0));
}

TEST(CheckJsonDepth, RefusesDeeper) {
    EXPECT_FALSE(check_json_depth(nested(MAX_JSON_DEPTH + 1, '[', ']')));
    EXPECT_FALSE(check_json_depth(R"({"a":[{"b":[]}]})", 3));
    // Unclosed openers count too: the parser would recurse before finding the error.
    EXPECT_FALSE(check_json_depth(std::string(100000, '[')));
}

TEST(CheckJsonDepth, BracketsInsideStringsDoNotCount) {
    // An escaped quote keeps the string open, while a doubled backslash leaves the next quote free
    // to close it.
    EXPECT_TRUE(check_json_depth(R"(["[[[[", "\"[[[[", "{{{{\\"])", 1));
    EXPECT_FALSE(check_json_depth(R"(["\\", [[]]])", 2));
}

TEST(DumpJson, CompactWithReplacement) {
    OrderedJson v{{"z", "\xE4\xB8\xAD"}, {"a", std::string("\xFE")}};
    auto text = dump_json(v);
    ASSERT_TRUE(text);
    // Keys keep insertion order, z before a, and the stray byte becomes U+FFFD.
    EXPECT_EQ(*text, "{\"z\":\"\xE4\xB8\xAD\",\"a\":\"\xEF\xBF\xBD\"}");
}

TEST(DumpJsonString, EscapesAndReplaces) {
    EXPECT_EQ(dump_json_string("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
    EXPECT_EQ(dump_json_string("\xC3"), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace quorvel::bridge
