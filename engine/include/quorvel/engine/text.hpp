#pragma once
// Shared text layer: UTF-8 decoding, Unicode White_Space, the CJK test, trimming and
// character counting, ASCII case and hexadecimal digits, percent decoding. Every function is
// total: invalid bytes never make it fail.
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

// Decodes the character starting at byte `pos` (pos < s.size()). Inline: the engine decodes
// every character of an article several times over.
inline Char decode(std::string_view s, std::size_t pos) noexcept {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    const Char invalid{static_cast<char32_t>(0xDC00 + b0), 1};
    if (b0 < 0x80) return {b0, 1};

    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return invalid;
    }
    if (s.size() - pos < len) return invalid;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return invalid;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return invalid;
    return {cp, len};
}

// Appends the UTF-8 form of a valid scalar value.
void append_utf8(std::string& out, char32_t cp);

// True for exactly the 25 code points with the Unicode White_Space property.
bool is_white_space(char32_t cp) noexcept;

// U+4E00..U+9FFF or U+3400..U+4DBF.
inline bool is_cjk(char32_t cp) noexcept { return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF); }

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

// Where the bytes at `pos` do not decode: how many of them one U+FFFD stands for, the
// maximal ill-formed subpart (1 to 3). 0 where a character starts at `pos`.
std::size_t ill_formed_length(std::string_view s, std::size_t pos) noexcept;

// `s` with each maximal ill-formed subpart replaced by one U+FFFD, the count browsers give.
// Well-formed text comes back unchanged.
std::string to_valid_utf8(std::string_view s);

// How many bytes at the end of `s` begin a character that the text stops before completing
// (0 to 3): what a decoder reading a stream in pieces holds back for the next piece.
std::size_t unfinished_tail(std::string_view s) noexcept;

// ASCII lower-casing of one byte / of a copy (other bytes unchanged).
constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view s);

// Whether `s` equals `lower` (lower-case ASCII) once its ASCII letters are lower-cased; no
// lowered copy is made.
constexpr bool equals_ascii_lowered(std::string_view s, std::string_view lower) noexcept {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (ascii_lower(s[i]) != lower[i]) return false;
    return true;
}

// The value of one hexadecimal digit in either letter case; -1 for any other byte.
constexpr int hex_digit_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each "%" followed by two hexadecimal digits replaced by the byte they name; any other "%"
// stays as it is. The bytes that come out are not checked as UTF-8.
std::string percent_decode(std::string_view s);

}  // namespace quorvel::engine::text
