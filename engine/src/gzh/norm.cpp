#include "gzh/sections.hpp"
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
    std::string out;
    append_norm(out, fullwidth, s);
    return out;
}

void append_norm(std::string& out, bool fullwidth, std::string_view s) {
    if (!fullwidth) {
        out.append(s);
        return;
    }

    bool prev_cjk = false;   // judged on the input, never on what was written
    std::size_t copied = 0;  // the input before this is in `out`
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b >= 0x80) {
            // Only ASCII marks are converted; the bytes of anything else are copied as they
            // stand (an invalid byte included) with the run around them.
            const text::Char c = text::decode(s, pos);
            prev_cjk = text::is_cjk(c.cp);
            pos += c.len;
            continue;
        }
        const std::string_view replacement = full_width(b);
        const std::size_t next = pos + 1;
        if (!replacement.empty() && (prev_cjk || (next < s.size() && text::is_cjk(text::decode(s, next).cp)))) {
            out.append(s, copied, pos - copied);
            out += replacement;
            copied = next;
        }
        prev_cjk = false;
        pos = next;
    }
    out.append(s, copied);
}

}  // namespace quorvel::engine::gzh
