/*
 * Turns character references into UTF-8 in one pass from left to right. Each "&" is tried as a
 * numeric or a named reference; a hit yields a code point and the bytes it took, and a miss yields
 * length 0, which leaves the text as written. Text between hits is copied in whole spans, and
 * output is never scanned again.
 */
#include "gzh/char_refs.hpp"

#include <array>
#include <cstdint>

#include "quorvel/engine/text.hpp"

namespace quorvel::engine::gzh {

namespace {

struct NamedRef {
    std::string_view name;  // between "&" and ";"
    char32_t cp;
};

constexpr std::array<NamedRef, 26> NAMED{{
    {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},       {"quot", U'"'},    {"apos", U'\''},   {"AMP", U'&'},
    {"LT", U'<'},       {"GT", U'>'},       {"QUOT", U'"'},     {"nbsp", 0x00A0},  {"ensp", 0x2002},  {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"hellip", 0x2026}, {"middot", 0x00B7}, {"bull", 0x2022},  {"laquo", 0x00AB}, {"raquo", 0x00BB},
    {"times", 0x00D7},  {"copy", 0x00A9},
}};

// Longer names than any in the table are not worth reading on.
constexpr std::size_t MAX_NAME = 6;

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character a reference starting at s[0] == '&' stands for, and its length in bytes;
// length 0 when it is none.
struct Decoded {
    char32_t cp = 0;
    std::size_t len = 0;
};

Decoded numeric(std::string_view s) {
    // s starts with "&#".
    std::size_t i = 2;
    const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_from = i;
    std::uint32_t value = 0;
    bool too_big = false;
    for (; i < s.size(); ++i) {
        const int d = hex ? text::hex_digit_value(s[i]) : (is_ascii_digit(s[i]) ? s[i] - '0' : -1);
        if (d < 0) break;
        // Once the value passes 0x10FFFF it stops growing, so it cannot overflow 32 bits, but the
        // digits are still consumed and the whole reference becomes one U+FFFD.
        if (!too_big) {
            value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
            too_big = value > 0x10FFFF;
        }
    }
    // "&#;" and "&#x;" have no digits and are refused, as is a number cut off before its ";".
    if (i == digits_from || i >= s.size() || s[i] != ';') return {};
    // What a browser shows for a reference to no character.
    const bool invalid = too_big || value == 0 || (value >= 0xD800 && value <= 0xDFFF);
    return {invalid ? char32_t{0xFFFD} : static_cast<char32_t>(value), i + 1};
}

Decoded named(std::string_view s) {
    // At most seven characters are read, one more than MAX_NAME, so a long word after "&" costs no
    // more than a short one. The lookup is case-sensitive: "AMP" is listed, "Amp" is not.
    std::size_t i = 1;
    while (i < s.size() && i <= MAX_NAME + 1 && is_ascii_alnum(s[i])) ++i;
    if (i == 1 || i >= s.size() || s[i] != ';') return {};
    const std::string_view name = s.substr(1, i - 1);
    for (const auto& ref : NAMED)
        if (ref.name == name) return {ref.cp, i + 1};
    return {};
}

}  // namespace

// `s` must not view into `out`, since appending can move that string's memory.
void append_decoded(std::string& out, std::string_view s) {
    std::size_t from = 0;
    for (std::size_t amp = s.find('&'); amp != std::string_view::npos; amp = s.find('&', amp + 1)) {
        const std::string_view rest = s.substr(amp);
        const Decoded d = rest.size() > 1 && rest[1] == '#' ? numeric(rest) : named(rest);
        // `from` stays put, so the refused "&" goes out with the next span: "a&b&lt;" copies "a&b"
        // and then adds "<".
        if (d.len == 0) continue;
        out.append(s, from, amp - from);
        text::append_utf8(out, d.cp);
        from = amp + d.len;
        // The loop's step searches from amp + 1, which is now exactly `from`. In "&amp;lt;" the
        // first hit takes 5 bytes, the search resumes at "lt;", and the result is "&lt;".
        amp = from - 1;
    }
    out.append(s, from);
}

}  // namespace quorvel::engine::gzh
