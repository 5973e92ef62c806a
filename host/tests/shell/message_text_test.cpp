/*
 * Checks that a long message is cut to at most 2000 characters and 40 lines by default, with an
 * ellipsis to mark the cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/message_text.hpp"

using quorvel::shell::readable_message;

namespace {

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ReadableMessage, ShortTextsStayWhole) {
    // The longer texts sit exactly on a limit: 2000 characters, or 39 line breaks and a last line,
    // which makes 40 lines.
    for (const std::string& text :
         {std::string(), std::string("保存失败：磁盘已满"), repeat("字", 2000), repeat("line\n", 39) + "last"}) {
        EXPECT_EQ(readable_message(text), text);
    }
}

TEST(ReadableMessage, LongTextsAreCutAtACharacterWithAnEllipsis) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Characters are counted, not bytes: 😀 takes four bytes in UTF-8, yet 2000 of them are kept.
    // Line breaks just before the ellipsis are dropped, so "a" with 103 breaks becomes "a…".
    const Case cases[] = {
        {repeat("字", 2001), repeat("字", 2000) + "…"}, {repeat("a", 500 * 1024), repeat("a", 2000) + "…"},
        {repeat("😀", 3000), repeat("😀", 2000) + "…"},   {repeat("row\n", 100), repeat("row\n", 39) + "row…"},
        {"a\n\n\n" + repeat("\n", 100), "a…"},
    };
    for (const auto& c : cases) EXPECT_EQ(readable_message(c.text), c.expected);
    EXPECT_EQ(readable_message("abcdef", 3, 40), "abc…");
    EXPECT_EQ(readable_message("a\nb\nc", 100, 2), "a\nb…");
}

}  // namespace
