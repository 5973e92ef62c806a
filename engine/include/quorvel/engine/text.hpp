#pragma once
// Shared text layer: UTF-8 decoding, Unicode White_Space, the CJK test, trimming and
// character counting. Every function is total: invalid bytes never make it fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::engine::text {

// One decoded character. An invalid byte decodes as itself (cp = 0xDC00 + byte, a lone
// surrogate that no valid input yields) with len 1, so it is neither space nor CJK and
// is copied through unchanged.
struct Char {
    char32_t cp;
    std::size_t len;  // bytes consumed, 1..4, never past the end
};

// Decodes the character starting at byte `pos` (pos < s.size()).
Char decode(std::string_view s, std::size_t pos) noexcept;

// Appends the UTF-8 form of a valid scalar value.
void append_utf8(std::string& out, char32_t cp);

// True for exactly the 25 code points with the Unicode White_Space property.
bool is_white_space(char32_t cp) noexcept;

// U+4E00..U+9FFF or U+3400..U+4DBF.
bool is_cjk(char32_t cp) noexcept;

// Remove Unicode white space at both ends / at the start / at the end.
std::string_view trim(std::string_view s) noexcept;
std::string_view trim_start(std::string_view s) noexcept;
std::string_view trim_end(std::string_view s) noexcept;

// Number of characters (an invalid byte counts as one).
std::size_t char_count(std::string_view s) noexcept;

// Byte offset just after the first n characters (s.size() when s has fewer).
std::size_t char_offset(std::string_view s, std::size_t n) noexcept;

// True when s is well-formed UTF-8.
bool is_valid_utf8(std::string_view s) noexcept;

// ASCII lower-casing of a copy (other bytes unchanged).
std::string ascii_lower(std::string_view s);

}  // namespace quorvel::engine::text
