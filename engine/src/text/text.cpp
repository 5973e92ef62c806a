#include "quorvel/engine/text.hpp"

namespace quorvel::engine::text {

namespace {

constexpr bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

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
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
        case 0x20: case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}


std::string_view trim_start(std::string_view s) noexcept {
    std::size_t pos = 0;
    while (pos < s.size()) {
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
        const Char c = decode(s, pos);
        if (c.len == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) return false;
        pos += c.len;
    }
    return true;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

}  // namespace quorvel::engine::text
