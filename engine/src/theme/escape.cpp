// The engine's one escaping function, and the small markup builders built on it.
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>

#include "quorvel/engine/theme.hpp"
#include "theme/markup.hpp"

namespace quorvel::engine::theme {

std::string escape_html(std::string_view s) {
    std::string out;
    detail::append_escaped(out, s);
    return out;
}

namespace detail {

namespace {

constexpr std::array<bool, 256> REPLACED = [] {
    std::array<bool, 256> t{};
    for (const char c : {'"', '&', '<', '>'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// Offset of the first byte at or after `from` that escaping replaces, or s.size().
std::size_t next_special(std::string_view s, std::size_t from) noexcept {
#ifdef __SSE2__
    // Sixteen bytes at a time: most text holds none of the four.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    while (from + 16 <= s.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, amp)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        from += 16;
    }
#endif
    // The rest, shorter than sixteen bytes (most runs of a Chinese paragraph), by table.
    for (; from < s.size(); ++from)
        if (REPLACED[static_cast<unsigned char>(s[from])]) return from;
    return s.size();
}

}  // namespace

void append_escaped(std::string& out, std::string_view s) {
    // The four replaced characters are ASCII, and ASCII bytes never occur inside a multi-byte
    // UTF-8 sequence, so a byte walk is a character walk here and leaves every other byte,
    // valid or not, exactly as it was.
    std::size_t from = 0;
    for (std::size_t i = next_special(s, 0); i < s.size(); i = next_special(s, from)) {
        out.append(s, from, i - from);
        switch (s[i]) {
            case '"': out.append("&quot;"); break;
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            default: out.append("&gt;"); break;
        }
        from = i + 1;
    }
    out.append(s, from);
}

std::string leaf(std::string_view s) {
    std::string out = R"(<span leaf="">)";
    append_escaped(out, s);
    out += "</span>";
    return out;
}

std::string num(std::uint16_t n) { return std::to_string(n); }

void fill(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args) {
    auto arg = args.begin();
    std::size_t from = 0;
    while (true) {
        const std::size_t at = tmpl.find("{}", from);
        if (at == std::string_view::npos) break;
        out.append(tmpl.substr(from, at - from));
        if (arg != args.end()) out.append(*arg++);
        from = at + 2;
    }
    out.append(tmpl.substr(from));
}

std::string_view fill_until(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args) {
    auto arg = args.begin();
    std::size_t from = 0;
    while (true) {
        const std::size_t at = tmpl.find("{}", from);
        if (at == std::string_view::npos) break;
        out.append(tmpl.substr(from, at - from));
        if (arg == args.end()) return tmpl.substr(at + 2);
        out.append(*arg++);
        from = at + 2;
    }
    out.append(tmpl.substr(from));
    return {};
}

}  // namespace detail
}  // namespace quorvel::engine::theme
