/*
 * Copies text while making it well-formed UTF-8. The loop asks sequence_length about the current
 * position, then either copies the whole sequence or writes one replacement character for the bad
 * bytes. Both cases advance by at least one byte, so the loop ends.
 */
#include "assets/utf8.hpp"

namespace quorvel::assets {

namespace {
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `i`, 0 when ill-formed; `bad` is then how many
// bytes the replacement character stands for.
size_t sequence_length(std::string_view s, size_t i, size_t& bad) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    bad = 1;
    if (c < 0x80) return 1;
    size_t n = 0;
    // Bounds for the second byte only. They are narrowed after E0 and F0 to refuse overlong forms,
    // after ED to refuse surrogates, and after F4 to stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char t = b(i + k);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (t < l || t > h) return 0;
        // Counts the bytes accepted so far. In E2 82 41 the 82 fits and the 41 does not, so one
        // replacement covers two bytes and 41 is read again as "A".
        bad = k + 1;
    }
    return n;
}
}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t bad = 1;
        const size_t n = sequence_length(bytes, i, bad);
        if (n == 0) {
            out += REPLACEMENT;
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace quorvel::assets
