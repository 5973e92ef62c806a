#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `i`, or the length of its maximal
// ill-formed subpart negated (at least 1). `incomplete` is set when the bytes ran out while
// the sequence was still valid so far.
long scan(std::string_view s, std::size_t i, bool& incomplete) {
    incomplete = false;
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            incomplete = true;
            return -static_cast<long>(k);
        }
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return -static_cast<long>(k);
    }
    return static_cast<long>(need + 1);
}

// Decodes `s`; when `hold_tail` is set, an incomplete final sequence is not replaced but its
// length is returned through `held`.
std::string decode(std::string_view s, bool hold_tail, std::size_t& held) {
    std::string out;
    out.reserve(s.size());
    held = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of ASCII go across in one piece.
        std::size_t run = i;
        while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80) ++run;
        if (run > i) {
            out.append(s.substr(i, run - i));
            i = run;
            continue;
        }
        bool incomplete = false;
        const long n = scan(s, i, incomplete);
        if (n > 0) {
            out.append(s.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else if (incomplete && hold_tail) {
            held = s.size() - i;
            break;
        } else {
            out.append(REPLACEMENT);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::size_t held = 0;
    return decode(bytes, false, held);
}

std::string Utf8StreamDecoder::feed(std::string_view piece) {
    std::string joined;
    std::string_view input = piece;
    if (!pending_.empty()) {
        joined = pending_;
        joined.append(piece);
        input = joined;
    }
    std::size_t held = 0;
    std::string out = decode(input, true, held);
    pending_.assign(input.substr(input.size() - held));
    return out;
}

std::string Utf8StreamDecoder::finish() {
    std::string out = utf8_lossy(pending_);
    pending_.clear();
    return out;
}

}  // namespace quorvel::relay

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quorvel::relay {

bool is_blank(std::string_view text) {
    int32_t i = 0;
    const auto len = static_cast<int32_t>(text.size());
    while (i < len) {
        UChar32 c;
        U8_NEXT(text.data(), i, len, c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
    }
    return true;
}

}  // namespace quorvel::relay
