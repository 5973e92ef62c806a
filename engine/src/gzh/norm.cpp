#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::gzh {

namespace {

// The full-width form of an ASCII mark, or an empty view when the mark is not converted.
std::string_view full_width(char32_t cp) {
    switch (cp) {
        case ',': return "，";
        case '.': return "。";
        case '!': return "！";
        case '?': return "？";
        case ':': return "：";
        case ';': return "；";
        case '"': return "“";   // U+201C whether it opens or closes
        case '\'': return "’";  // U+2019 whether it opens or closes
        default: return {};
    }
}

}  // namespace

std::string norm(bool fullwidth, std::string_view s) {
    if (!fullwidth) return std::string(s);

    std::string out;
    out.reserve(s.size() + s.size() / 2);
    bool prev_cjk = false;  // judged on the input, never on what was written
    std::size_t pos = 0;
    while (pos < s.size()) {
        const text::Char c = text::decode(s, pos);
        const std::size_t next = pos + c.len;
        const std::string_view replacement = full_width(c.cp);
        bool converted = false;
        if (!replacement.empty()) {
            const bool next_cjk = next < s.size() && text::is_cjk(text::decode(s, next).cp);
            if (prev_cjk || next_cjk) {
                out += replacement;
                converted = true;
            }
        }
        // Copy the original bytes, so an invalid byte passes through unchanged.
        if (!converted) out.append(s.substr(pos, c.len));
        prev_cjk = text::is_cjk(c.cp);
        pos = next;
    }
    return out;
}

}  // namespace quorvel::engine::gzh
