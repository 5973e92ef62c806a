#pragma once
// Where a run of bytes that JSON text carries as they are ends, found eight bytes at a time:
// the long strings of a large call or reply are read and written at the speed of a copy.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel::json {

namespace scan {

inline constexpr std::uint64_t ONES = 0x0101010101010101ULL;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;

// The high bit of the first byte of `w` (in memory order) that is below `n` (n <= 0x80) is
// set; bits above it may be set too, bits below it never are.
constexpr std::uint64_t below(std::uint64_t w, unsigned char n) { return (w - ONES * n) & ~w & HIGHS; }
constexpr std::uint64_t equal(std::uint64_t w, unsigned char c) { return below(w ^ (ONES * c), 1); }

// The first index at or after `at` whose byte the word mask flags. The masks flag the first
// such byte of a word exactly; a byte-wise check covers the tail.
template <class WordMask, class IsStop>
std::size_t first(std::string_view text, std::size_t at, WordMask word_mask, IsStop is_stop) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, text.data() + at, 8);
            if (const std::uint64_t m = word_mask(w)) return at + static_cast<std::size_t>(std::countr_zero(m)) / 8;
        }
    }
    while (at < text.size() && !is_stop(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

}  // namespace scan

// The first index at or after `from` of a byte a JSON string cannot hold as it is ('"', '\\'
// or a control byte below 0x20) or, with `stop_past_ascii`, of any byte of 0x80 or more;
// text.size() when there is none.
inline std::size_t plain_run_end(std::string_view text, std::size_t from, bool stop_past_ascii) noexcept {
    const std::uint64_t high = stop_past_ascii ? scan::HIGHS : 0;
    return scan::first(
        text, from,
        [high](std::uint64_t w) {
            return (w & high) | scan::below(w, 0x20) | scan::equal(w, '"') | scan::equal(w, '\\');
        },
        [stop_past_ascii](unsigned char c) {
            return c < 0x20 || c == '"' || c == '\\' || (stop_past_ascii && c >= 0x80);
        });
}

// How many bytes of the text are 0x80 or more.
inline std::size_t count_past_ascii(std::string_view text) noexcept {
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + at, 8);
        count += static_cast<std::size_t>(std::popcount(w & scan::HIGHS));
    }
    for (; at < text.size(); ++at) count += static_cast<unsigned char>(text[at]) >= 0x80;
    return count;
}

// The first index at or after `from` of a byte of 0x80 or more; text.size() when there is none.
inline std::size_t next_past_ascii(std::string_view text, std::size_t from) noexcept {
    return scan::first(
        text, from, [](std::uint64_t w) { return w & scan::HIGHS; }, [](unsigned char c) { return c >= 0x80; });
}

}  // namespace quorvel::json
