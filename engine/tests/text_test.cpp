#include "quorvel/engine/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text = quorvel::engine::text;

TEST(TextDecode, WellFormedSequences) {
    struct Case { std::string in; char32_t cp; std::size_t len; };
    const std::vector<Case> cases = {
        {"a", U'a', 1},
        {"\xC2\xA0", 0xA0, 2},
        {"中", 0x4E2D, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
    };
    for (const auto& c : cases) {
        const auto d = text::decode(c.in, 0);
        EXPECT_EQ(d.cp, c.cp) << c.in;
        EXPECT_EQ(d.len, c.len) << c.in;
    }
}

TEST(TextDecode, InvalidBytePassesAsOneCharacter) {
    const std::vector<std::string> bad = {
        "\x80",              // lone continuation
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xE4\xB8",          // truncated at the end: must not read past it
        "\xFF",
    };
    for (const auto& s : bad) {
        const auto d = text::decode(s, 0);
        EXPECT_EQ(d.len, 1u);
        EXPECT_FALSE(text::is_white_space(d.cp));
        EXPECT_FALSE(text::is_cjk(d.cp));
        EXPECT_FALSE(text::is_valid_utf8(s));
    }
    EXPECT_EQ(text::char_count("\xE4\xB8"), 2u);
}

TEST(TextWhiteSpace, ExactlyTheTwentyFiveCodePoints) {
    const std::vector<char32_t> expected = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                                            0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                            0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F,
                                            0x205F, 0x3000};
    std::vector<char32_t> found;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp)
        if (text::is_white_space(cp)) found.push_back(cp);
    EXPECT_EQ(found, expected);
    // Not White_Space, though often mistaken for it.
    EXPECT_FALSE(text::is_white_space(0x200B));
    EXPECT_FALSE(text::is_white_space(0xFEFF));
    EXPECT_FALSE(text::is_white_space(0x180E));
}

TEST(TextCjk, RangeBoundaries) {
    struct Case { char32_t cp; bool cjk; };
    for (const auto& c : std::vector<Case>{{0x4DFF, false}, {0x4E00, true}, {0x9FFF, true}, {0xA000, false},
                                            {0x33FF, false}, {0x3400, true}, {0x4DBF, true}, {0x4DC0, false},
                                            {0x3002, false}, {0xFF0C, false}, {0x20000, false}})
        EXPECT_EQ(text::is_cjk(c.cp), c.cjk) << std::hex << static_cast<unsigned>(c.cp);
}

TEST(TextTrim, UnicodeWhiteSpaceAtEitherEnd) {
    EXPECT_EQ(text::trim("\u3000 \u00A0标题\t\u3000"), "标题");
    EXPECT_EQ(text::trim_start("\u3000a b "), "a b ");
    EXPECT_EQ(text::trim_end("  a b\u2003"), "  a b");
    EXPECT_EQ(text::trim(" \u3000 "), "");
    EXPECT_EQ(text::trim(""), "");
    // An invalid byte is content, not space.
    EXPECT_EQ(text::trim(" \xFF "), "\xFF");
}

TEST(TextCount, CharactersNotBytes) {
    EXPECT_EQ(text::char_count(""), 0u);
    EXPECT_EQ(text::char_count("ab中文😀"), 5u);
    const std::string s = "中文abc";
    EXPECT_EQ(text::char_offset(s, 2), 6u);
    EXPECT_EQ(text::char_offset(s, 4), 8u);
    EXPECT_EQ(text::char_offset(s, 99), s.size());
}

TEST(TextAppend, RoundTripsEveryPlane) {
    for (char32_t cp : {U'a', char32_t(0x7FF), char32_t(0x800), char32_t(0xFFFD), char32_t(0x10000), char32_t(0x10FFFF)}) {
        std::string s;
        text::append_utf8(s, cp);
        const auto d = text::decode(s, 0);
        EXPECT_EQ(d.cp, cp);
        EXPECT_EQ(d.len, s.size());
        EXPECT_TRUE(text::is_valid_utf8(s));
    }
}

TEST(TextTrim, EndTrimAgreesWithAForwardWalk) {
    // Tails that mix white space with truncated or stray sequences.
    const std::vector<std::string> cases = {
        "a\xE3\x80\x80",     "a\x80\xE3\x80\x80",  "\xE3\x80",        "\x80\x80\x80\x80 ",
        "\xE4\xB8\xC2\xA0",  "x\xF0\x9F\x98\x80 ", "\xE2\x80\x8A\xE2\x80", "\xC2\xA0\xC2",
        "\xE3\x80\x80\x80",  " \t\n",               "中\u2028",          "\xF4\x8F\xBF\xBF\u3000",
    };
    for (const auto& s : cases) {
        std::size_t end = 0;
        for (std::size_t pos = 0; pos < s.size();) {
            const auto c = text::decode(s, pos);
            pos += c.len;
            if (!text::is_white_space(c.cp)) end = pos;
        }
        EXPECT_EQ(text::trim_end(s), s.substr(0, end)) << s;
    }
}
