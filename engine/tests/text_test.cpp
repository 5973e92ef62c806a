/*
 * Tests UTF-8 decoding, encoding, classification, trimming, counting and repair, plus ASCII case,
 * hex digit and percent-decoding helpers. Most tests loop over a table of inputs and expected
 * results with EXPECT checks, so one failing row does not hide the rest. Others check one function
 * against another: what append_utf8 writes is read back by decode, trim_end is compared with a
 * forward walk, and repair in pieces is compared with repair of the whole. The tests share no
 * state and may run in any order.
 */
#include "quorvel/engine/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text = quorvel::engine::text;

TEST(TextDecode, WellFormedSequences) {
    struct Case {
        std::string in;
        char32_t cp;
        std::size_t len;
    };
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
        // A byte that starts no well-formed sequence still has length 1, so a loop that steps by
        // len moves on. The two bytes E4 B8 therefore count as two characters, not as one cut-off
        // character.
        const auto d = text::decode(s, 0);
        EXPECT_EQ(d.len, 1u);
        EXPECT_FALSE(text::is_white_space(d.cp));
        EXPECT_FALSE(text::is_cjk(d.cp));
        EXPECT_FALSE(text::is_valid_utf8(s));
    }
    EXPECT_EQ(text::char_count("\xE4\xB8"), 2u);
}

// The check skips ASCII eight bytes at a time: a fault is found wherever it stands after
// plain text, also in the last bytes and across a word's edge.
TEST(TextValid, FaultsAfterAsciiRuns) {
    // Lengths 0 to 19 put the fault at each offset of an eight-byte word and behind up to two full
    // words. With 7 letters, E4 is the last byte of the first word and B8 the first byte of the
    // second.
    for (std::size_t ascii = 0; ascii < 20; ++ascii) {
        const std::string plain(ascii, 'a');
        EXPECT_TRUE(text::is_valid_utf8(plain + "\xE4\xB8\xAD" + plain));
        for (const char* bad : {"\x80", "\xE4\xB8", "\xED\xA0\x80", "\xFF"}) {
            EXPECT_FALSE(text::is_valid_utf8(plain + bad)) << ascii;
            // Nine letters after the fault leave at least one whole word of plain text behind it,
            // so a fault must not be forgotten once the fast path resumes.
            EXPECT_FALSE(text::is_valid_utf8(plain + bad + std::string(9, 'b'))) << ascii;
        }
    }
}

TEST(TextWhiteSpace, ExactlyTheTwentyFiveCodePoints) {
    const std::vector<char32_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                            0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                            0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // The walk goes upwards, so found comes out sorted and can be compared directly with the
    // ascending table. A missing code point and an extra one both fail.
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
    struct Case {
        char32_t cp;
        bool cjk;
    };
    // Both sides of each edge of 3400..4DBF and 4E00..9FFF are tried. The full-width marks 3002
    // and FF0C do not count as CJK, and neither does 20000.
    for (const auto& c : std::vector<Case>{{0x4DFF, false},
                                           {0x4E00, true},
                                           {0x9FFF, true},
                                           {0xA000, false},
                                           {0x33FF, false},
                                           {0x3400, true},
                                           {0x4DBF, true},
                                           {0x4DC0, false},
                                           {0x3002, false},
                                           {0xFF0C, false},
                                           {0x20000, false}})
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

// Trimming looks closer only at bytes that may begin white space: every scalar value must
// still be trimmed exactly when it is white space.
TEST(TextTrim, EveryCharacterIsTrimmedExactlyWhenItIsWhiteSpace) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates have no UTF-8 form, so they cannot be round-tripped through append_utf8.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string c;
        text::append_utf8(c, cp);
        const bool space = text::is_white_space(cp);
        const std::string front = c + "x";
        const std::string back = "x" + c;
        // ASSERT stops at the first bad code point; with EXPECT a general fault could print over a
        // million failures. The "x" shows that trimming stops at content and removes nothing
        // beyond the one character.
        ASSERT_EQ(text::trim_start(front), space ? std::string_view("x") : std::string_view(front))
            << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(text::trim_end(back), space ? std::string_view("x") : std::string_view(back))
            << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(TextCount, CharactersNotBytes) {
    EXPECT_EQ(text::char_count(""), 0u);
    // Two letters, two three-byte characters and one four-byte character: 5 characters in 12
    // bytes.
    EXPECT_EQ(text::char_count("ab中文😀"), 5u);
    const std::string s = "中文abc";
    // Two characters of three bytes end at offset 6, and two letters more at 8. An index past the
    // end gives the size, here 9, instead of failing.
    EXPECT_EQ(text::char_offset(s, 2), 6u);
    EXPECT_EQ(text::char_offset(s, 4), 8u);
    EXPECT_EQ(text::char_offset(s, 99), s.size());
}

TEST(TextAppend, RoundTripsEveryPlane) {
    // The values lie at the edges of the encoded lengths: 7FF is the last with two bytes, 800 the
    // first with three, 10000 the first with four.
    for (char32_t cp :
         {U'a', char32_t(0x7FF), char32_t(0x800), char32_t(0xFFFD), char32_t(0x10000), char32_t(0x10FFFF)}) {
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
        "a\xE3\x80\x80",      "a\x80\xE3\x80\x80",      "\xE3\x80",     "\x80\x80\x80\x80 ", "\xE4\xB8\xC2\xA0",
        "x\xF0\x9F\x98\x80 ", "\xE2\x80\x8A\xE2\x80",   "\xC2\xA0\xC2", "\xE3\x80\x80\x80",  " \t\n",
        "中\u2028",           "\xF4\x8F\xBF\xBF\u3000",
    };
    for (const auto& s : cases) {
        // end is the offset just after the last character that is not white space. For E4 B8 C2
        // A0, the two stray bytes move it to 2 and the no-break space leaves it there, so two
        // bytes remain. A trim working from the back must split the bytes in the same way.
        std::size_t end = 0;
        for (std::size_t pos = 0; pos < s.size();) {
            const auto c = text::decode(s, pos);
            pos += c.len;
            if (!text::is_white_space(c.cp)) end = pos;
        }
        EXPECT_EQ(text::trim_end(s), s.substr(0, end)) << s;
    }
}

TEST(TextRepair, EachMaximalIllFormedSubpartBecomesOneReplacement) {
    const std::string R = "\xEF\xBF\xBD";
    // first_bad is the byte length of the first ill-formed subpart, or 0 when the input is well
    // formed.
    struct Case {
        std::string in, out;
        std::size_t first_bad;
    };
    const std::vector<Case> cases = {
        {"abc", "abc", 0},
        {"中文😀", "中文😀", 0},
        {"a\xFF"
         "b",
         "a" + R + "b", 1},
        {"\xE4\xB8", R, 2},  // cut short at the end: one
        {"\xE4\xB8"
         "A",
         R + "A", 2},                            // cut short before ASCII: one
        {"\xE4\xE4\xB8\xAD", R + "中", 1},       // a lead byte starts afresh
        {"\xC0\xAF", R + R, 1},                  // overlong lead: never valid
        {"\xE0\x80\xAF", R + R + R, 1},          // E0 wants A0..BF next
        {"\xED\xA0\x80", R + R + R, 1},          // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R, 1},  // past U+10FFFF
        {"\xF0\x9F\x98", R, 3},
        {"\x80\x80", R + R, 1},
        {"\xF5", R, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::to_valid_utf8(c.in), c.out) << c.in;
        // Well-formed characters are skipped until ill_formed_length is not 0. That test must come
        // before decode, which would step over a bad byte with length 1. "a\xFFb" stops at 1,
        // while a good input runs to its end.
        std::size_t pos = 0;
        while (pos < c.in.size() && text::ill_formed_length(c.in, pos) == 0) pos += text::decode(c.in, pos).len;
        if (c.first_bad) EXPECT_EQ(text::ill_formed_length(c.in, pos), c.first_bad) << c.in;
        else EXPECT_EQ(pos, c.in.size()) << c.in;
        EXPECT_TRUE(text::is_valid_utf8(text::to_valid_utf8(c.in)));
    }
}

TEST(TextRepair, UnfinishedTailIsOnlyAValidStartCutOff) {
    struct Case {
        std::string in;
        std::size_t tail;
    };
    // A tail counts only if further bytes could complete it. E4 B8 may still become a character,
    // so 2 bytes are held. ED A0, C0, F5 and a lone 80 cannot be completed and give 0.
    const std::vector<Case> cases = {
        {"", 0},         {"a", 0},        {"中", 0},   {"a\xE4", 1}, {"a\xE4\xB8", 2},        {"\xF0\x9F\x98", 3},
        {"\xC3", 1},     {"\xE0\x80", 0},  // E0 80 can never become a character
        {"\xED\xA0", 0}, {"\xC0", 0},     {"\xF5", 0}, {"\x80", 0},  {"\xF0\x9F\x98\x80", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(text::unfinished_tail(c.in), c.tail) << c.in;
}

TEST(TextRepair, PiecesJoinedAgreeWithTheWholeText) {
    // Holding back the unfinished tail of each piece and repairing the rest gives the same
    // text as repairing everything at once, wherever the cuts fall.
    const std::string s =
        "a\xE4\xB8\xAD\xF0\x9F\x98\x80\xE4\xB8"
        "b\xFF\xC3\xA9\xED\xA0\x80"
        "c";
    // The text has 18 bytes, so the two cuts make 190 pairs. Equal cuts give an empty middle
    // piece, which must pass the held bytes on unchanged.
    for (std::size_t cut = 0; cut <= s.size(); ++cut) {
        for (std::size_t cut2 = cut; cut2 <= s.size(); ++cut2) {
            std::string out, pending;
            for (std::string_view piece :
                 {std::string_view(s).substr(0, cut), std::string_view(s).substr(cut, cut2 - cut),
                  std::string_view(s).substr(cut2)}) {
                // Held bytes go in front of the next piece. With a cut at 2, "a" is written, E4 is
                // held, and the next input starts with E4, so the character is whole again.
                std::string input = pending + std::string(piece);
                const std::size_t held = text::unfinished_tail(input);
                out += text::to_valid_utf8(std::string_view(input).substr(0, input.size() - held));
                pending = input.substr(input.size() - held);
            }
            // At the end of input nothing can complete a held tail, so it is repaired like other
            // text.
            out += text::to_valid_utf8(pending);
            EXPECT_EQ(out, text::to_valid_utf8(s)) << cut << " " << cut2;
        }
    }
}

TEST(TextAscii, CaseAndHexDigits) {
    EXPECT_EQ(text::ascii_lower("Content-TYPE: Text/HTML; 中文 \xFF"), "content-type: text/html; 中文 \xFF");
    struct Case {
        std::string_view s, lower;
        bool equal;
    };
    // C1 is "A" with its top bit set and must not match "a". "[" and "{" differ by 0x20, just as a
    // capital and its small letter do, so folding must be limited to A..Z.
    const std::vector<Case> cases = {
        {"SPAN", "span", true}, {"Span", "span", true}, {"span", "span", true},     {"spans", "span", false},
        {"spa", "span", false}, {"", "", true},         {"SP\xC1N", "span", false}, {"[PAN", "{pan", false},
    };
    for (const auto& c : cases) EXPECT_EQ(text::equals_ascii_lowered(c.s, c.lower), c.equal) << c.s;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const std::string_view digits = "0123456789abcdef";
        // The expected value is the position in the digit string after A..F are mapped to a..f:
        // "B" becomes "b", found at 11. A byte not found there must give -1.
        const auto at = digits.find(static_cast<char>(b >= 'A' && b <= 'F' ? b - 'A' + 'a' : b));
        EXPECT_EQ(text::hex_digit_value(c), at == std::string_view::npos ? -1 : static_cast<int>(at)) << b;
    }
}

TEST(TextPercent, EscapesOfTwoHexDigitsOnly) {
    struct Case {
        std::string_view in, out;
    };
    // An escape without two hex digits stays as written and only its "%" is passed over: in "%%41"
    // the second "%" still starts an escape. The result is not decoded again, and %00 gives a real
    // null byte, hence the explicit length of 1.
    const std::vector<Case> cases = {
        {"a%20b", "a b"},
        {"%E4%B8%AD", "中"},
        {"%e4%b8%ad", "中"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%41", "A"},
        {"%zz%41", "%zzA"},
        {"%%41", "%A"},
        {"%2541", "%41"},  // decoded once
        {"%00", std::string_view("\0", 1)},
        {"%FF", "\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::percent_decode(c.in), c.out) << c.in;
}
