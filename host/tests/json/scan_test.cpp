// The word-at-a-time scans must find exactly the byte a byte-by-byte scan finds, wherever in
// a word it sits and whatever bytes stand before and after it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "json/scan.hpp"

namespace quorvel::json {
namespace {

bool is_stop(unsigned char c, bool past_ascii) {
    return c < 0x20 || c == '"' || c == '\\' || (past_ascii && c >= 0x80);
}

std::size_t byte_by_byte(std::string_view text, std::size_t from, bool past_ascii) {
    while (from < text.size() && !is_stop(static_cast<unsigned char>(text[from]), past_ascii)) ++from;
    return from;
}

std::size_t first_high(std::string_view text, std::size_t from) {
    while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) ++from;
    return from;
}

void expect_same_everywhere(const std::string& text) {
    for (std::size_t from = 0; from <= text.size(); ++from) {
        for (bool past_ascii : {false, true}) {
            ASSERT_EQ(plain_run_end(text, from, past_ascii), byte_by_byte(text, from, past_ascii))
                << "from " << from << " past_ascii " << past_ascii << " in a text of " << text.size() << " bytes";
        }
        ASSERT_EQ(next_past_ascii(text, from), first_high(text, from)) << "from " << from;
    }
    std::size_t high = 0;
    for (char c : text) high += static_cast<unsigned char>(c) >= 0x80;
    ASSERT_EQ(count_past_ascii(text), high);
}

TEST(PlainRun, EachByteAtEachPlaceOfAWord) {
    // Stops and the bytes just beside them ('!' = 0x21, 0x1F, 0x7F, 0x20, '#', '[', ']').
    const unsigned char bytes[] = {0x00, 0x01, 0x1F, 0x20, 0x21, '"', '#', '\\', '[', ']', 0x7F, 0x80, 0xC3, 0xFF};
    for (unsigned char b : bytes) {
        for (std::size_t at = 0; at < 20; ++at) {
            for (const unsigned char filler : std::array<unsigned char, 3>{0x61, 0x7F, 0xE4}) {
                std::string text(20, static_cast<char>(filler));
                text[at] = static_cast<char>(b);
                expect_same_everywhere(text);
            }
        }
    }
}

TEST(PlainRun, EmptyShortAndLongTexts) {
    EXPECT_EQ(plain_run_end("", 0, true), 0u);
    EXPECT_EQ(next_past_ascii("", 0), 0u);
    EXPECT_EQ(plain_run_end("abc", 3, false), 3u);
    const std::string long_plain(1 << 20, 'a');
    EXPECT_EQ(plain_run_end(long_plain, 0, true), long_plain.size());
    EXPECT_EQ(next_past_ascii(long_plain, 0), long_plain.size());
    std::string long_quoted = long_plain + "\"";
    EXPECT_EQ(plain_run_end(long_quoted, 5, true), long_plain.size());
}

TEST(PlainRun, RandomTexts) {
    std::mt19937 random(17);
    // Mostly plain bytes, some of every kind of stop, so stops fall in every place of a word
    // and several share a word.
    const std::string pool =
        std::string("abcdefgh ~!#[]{}") + "\"\\\n\t" + std::string(1, '\0') + "\x1f\x7f\x80\xbf\xe4\xff";
    for (int round = 0; round < 300; ++round) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 70)(random), 'x');
        for (char& c : text) {
            const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, pool.size() * 3)(random);
            if (pick < pool.size()) c = pool[pick];
        }
        expect_same_everywhere(text);
    }
}

}  // namespace
}  // namespace quorvel::json
