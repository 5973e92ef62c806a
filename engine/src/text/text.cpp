#include "quorvel/engine/text.hpp"

#include <cstdint>
#include <cstring>

namespace quorvel::engine::text {

namespace {

constexpr bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// What a lead byte asks for: how many continuation bytes follow it, and the range the first
// of them must lie in (narrower after E0, ED, F0 and F4, which would otherwise begin
// overlong forms, surrogates or values past U+10FFFF). `follow` is 0 for a byte that never
// begins a sequence.
struct Lead {
    std::size_t follow;
    unsigned char lo, hi;
};

constexpr Lead lead_of(unsigned char b) noexcept {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

// The lead byte at `pos` and the continuation bytes after it that still fit a character,
// counted up to the end of `s`.
std::size_t fitting_prefix(std::string_view s, std::size_t pos, const Lead& lead) noexcept {
    std::size_t k = 1;
    while (k <= lead.follow && pos + k < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        const unsigned char lo = k == 1 ? lead.lo : 0x80, hi = k == 1 ? lead.hi : 0xBF;
        if (b < lo || b > hi) break;
        ++k;
    }
    return k;
}

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_white_space(char32_t cp) noexcept {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

// Whether a character beginning with byte `b` may be white space: ASCII white space, or the
// lead byte of one of the others (U+0085 and U+00A0; U+1680; U+2000 to U+205F; U+3000).
constexpr bool may_begin_space(unsigned char b) noexcept {
    return b == ' ' || (b >= '\t' && b <= '\r') || b == 0xC2 || (b >= 0xE1 && b <= 0xE3);
}

std::string_view trim_start(std::string_view s) noexcept {
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (!may_begin_space(static_cast<unsigned char>(s[pos]))) break;
        const Char c = decode(s, pos);
        if (!is_white_space(c.cp)) break;
        pos += c.len;
    }
    return s.substr(pos);
}

std::string_view trim_end(std::string_view s) noexcept {
    std::size_t end = s.size();
    while (end > 0) {
        // The last character starts at the nearest byte that is not a continuation byte;
        // a lead byte is never swallowed by an earlier sequence, so this is the same
        // boundary a forward decode finds.
        std::size_t k = 1;
        while (k < 4 && k < end && is_continuation(static_cast<unsigned char>(s[end - k]))) ++k;
        if (!may_begin_space(static_cast<unsigned char>(s[end - k]))) break;
        const Char c = decode(s, end - k);
        // A tail that is not one whole character ends in an invalid byte: content.
        if (c.len != k || !is_white_space(c.cp)) break;
        end -= k;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) noexcept { return trim_end(trim_start(s)); }

std::size_t char_count(std::string_view s) noexcept {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) pos += decode(s, pos).len;
    return n;
}

std::size_t char_offset(std::string_view s, std::size_t n) noexcept {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos += decode(s, pos).len;
    return pos;
}

bool is_valid_utf8(std::string_view s) noexcept {
    for (std::size_t pos = 0; pos < s.size();) {
        // Eight ASCII bytes at a time.
        if (std::uint64_t w = 0; pos + 8 <= s.size()) {
            std::memcpy(&w, s.data() + pos, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                pos += 8;
                continue;
            }
        }
        const Char c = decode(s, pos);
        if (c.len == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) return false;
        pos += c.len;
    }
    return true;
}

std::size_t ill_formed_length(std::string_view s, std::size_t pos) noexcept {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) return 0;
    const Lead lead = lead_of(b);
    if (lead.follow == 0) return 1;
    const std::size_t k = fitting_prefix(s, pos, lead);
    return k == lead.follow + 1 ? 0 : k;
}

std::string to_valid_utf8(std::string_view s) {
    std::string out;
    std::size_t copied = 0;  // bytes of `s` already in `out`
    for (std::size_t pos = 0; pos < s.size();) {
        const Char c = decode(s, pos);
        if (c.len > 1 || c.cp < 0x80) {
            pos += c.len;
            continue;
        }
        if (out.empty()) out.reserve(s.size() + 8);
        out.append(s.substr(copied, pos - copied)).append(REPLACEMENT);
        pos += ill_formed_length(s, pos);
        copied = pos;
    }
    if (copied == 0) return std::string(s);
    out.append(s.substr(copied));
    return out;
}

std::size_t unfinished_tail(std::string_view s) noexcept {
    // A lead byte always begins a sequence of its own, so the last one within reach decides.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto b = static_cast<unsigned char>(s[s.size() - back]);
        if (is_continuation(b)) continue;
        const Lead lead = lead_of(b);
        if (lead.follow < back) return 0;
        return fitting_prefix(s, s.size() - back, lead) == back ? back : 0;
    }
    return 0;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = ascii_lower(ch);
    return out;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_digit_value(s[i + 1]), lo = hex_digit_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace quorvel::engine::text
