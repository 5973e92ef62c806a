#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "gzh/keyword_scratch.hpp"

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::gzh {

namespace {

constexpr std::size_t CHUNK_CHARS = 5;
constexpr std::size_t MAX_KEYWORDS = 3;

constexpr std::array<std::string_view, 17> STOP_WORDS{
    "我们", "可以", "一个", "这个", "那个", "因为", "所以", "但是", "如果",
    "这些", "那些", "已经", "就是", "这样", "那样", "什么", "怎么",
};

// The stop words as the six bytes they take, for comparing a two-character chunk in one go.
constexpr std::uint64_t six_bytes(std::string_view w) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 6; ++i) v |= std::uint64_t{static_cast<unsigned char>(w[i])} << (8 * i);
    return v;
}

constexpr std::array<std::uint64_t, STOP_WORDS.size()> STOP_WORD_BYTES = [] {
    std::array<std::uint64_t, STOP_WORDS.size()> out{};
    for (std::size_t i = 0; i < STOP_WORDS.size(); ++i) out[i] = six_bytes(STOP_WORDS[i]);
    return out;
}();

// `chunk` is two characters of three bytes each.
bool is_stop_word(std::string_view chunk) {
    std::uint64_t v = 0;
    std::memcpy(&v, chunk.data(), 6);
    return std::find(STOP_WORD_BYTES.begin(), STOP_WORD_BYTES.end(), v) != STOP_WORD_BYTES.end();
}

// A phrase is one to five characters of U+3400..U+9FFF, three bytes each.
constexpr std::size_t MAX_PHRASE_BYTES = 15;
static_assert(MAX_PHRASE_BYTES <= 16);

std::uint64_t load_padded(const char* p, std::size_t n) noexcept {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

std::size_t phrase_hash(std::uint64_t head, std::uint64_t tail, std::size_t size) noexcept {
    std::uint64_t h = (head ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ size) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

// Every character of U+3400..U+9FFF takes three bytes.
constexpr std::size_t CJK_BYTES = 3;

// Whether a character of U+3400..U+4DBF or U+4E00..U+9FFF begins at `pos`: lead bytes E3 to E9
// and two continuation bytes (no such form is overlong or a surrogate), in the ranges' part of
// E3 and E4.
[[gnu::always_inline]] inline bool cjk_at(std::string_view s, std::size_t pos) noexcept {
    if (s.size() - pos < CJK_BYTES) return false;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0xE3 || b0 > 0xE9) return false;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    const auto b2 = static_cast<unsigned char>(s[pos + 2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
    if (b0 >= 0xE5) return true;
    const char32_t cp = (char32_t{b0 & 0x0Fu} << 12) | (char32_t{b1 & 0x3Fu} << 6) | (b2 & 0x3Fu);
    return text::is_cjk(cp);
}

// How many characters of U+3400..U+4DBF or U+4E00..U+9FFF, up to CHUNK_CHARS, begin at `pos`
// one after another.
std::size_t cjk_run(std::string_view s, std::size_t pos) noexcept {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0xE3 || b0 > 0xE9) return 0;
#ifdef __SSE2__
    if (s.size() - pos >= 16) {
        // Five characters take fifteen bytes: a lead byte at every third offset, continuation
        // bytes between. A lead of E5..E9 always begins such a character; E4 does unless the
        // next byte is B7 (U+4DC0..U+4DFF), and E3 does from U+3400 on (next byte 90 or
        // above). The first offset where the pattern breaks ends the run.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos));
        const __m128i next = _mm_srli_si128(v, 1);
        const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i sv = _mm_xor_si128(v, sign);  // bytes as signed, 80..FF -> 00..7F
        const __m128i wide =
            _mm_and_si128(_mm_cmpgt_epi8(sv, _mm_set1_epi8(0x64)), _mm_cmpgt_epi8(_mm_set1_epi8(0x6A), sv));
        const __m128i e4 = _mm_andnot_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(0xB7))),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE4))));
        const __m128i e3 = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE3))),
                                         _mm_cmpgt_epi8(_mm_xor_si128(next, sign), _mm_set1_epi8(0x0F)));
        const __m128i cont = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), sign);
        const auto lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(wide, _mm_or_si128(e4, e3))));
        const auto follow = static_cast<unsigned>(_mm_movemask_epi8(cont));
        static_assert(CHUNK_CHARS * CJK_BYTES == 15);
        constexpr unsigned LEADS = 0x1249;    // offsets 0, 3, 6, 9, 12
        constexpr unsigned FOLLOWS = 0x6DB6;  // the two offsets after each
        const unsigned broken = (~lead & LEADS) | (~follow & FOLLOWS) | (1u << (CHUNK_CHARS * CJK_BYTES));
        return static_cast<std::size_t>(__builtin_ctz(broken)) / CJK_BYTES;
    }
#endif
    std::size_t length = 0;
    while (length < CHUNK_CHARS && cjk_at(s, pos + length * CJK_BYTES)) ++length;
    return length;
}

// How many ASCII bytes begin at `pos`.
std::size_t ascii_run(std::string_view s, std::size_t pos) noexcept {
    std::size_t i = pos;
#ifdef __SSE2__
    while (i + 16 <= s.size()) {
        const auto high =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i))));
        if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(high)) - pos;
        i += 16;
    }
#endif
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i - pos;
}

// The length of the character at `pos` as decoding finds it: full-width punctuation between
// Chinese phrases is three bytes whose lead takes any continuation bytes (E1..EC, EE, EF), told
// at once; anything else is decoded.
std::size_t char_length(std::string_view s, std::size_t pos) noexcept {
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && s.size() - pos >= 3 &&
        (static_cast<unsigned char>(s[pos + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(s[pos + 2]) & 0xC0) == 0x80)
        return 3;
    return text::decode(s, pos).len;
}

// Before b in the tally's order: more often, or first met earlier at equal counts. First
// positions differ between phrases, so the order is total.
bool ranks_before(const KeywordScratch::Tally& a, const KeywordScratch::Tally& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.first_position < b.first_position;
}

}  // namespace

void KeywordScratch::extract(std::span<const markdown::detail::Run> runs, std::vector<std::string>& out) {
    out.clear();
    std::string_view s;
    if (runs.size() == 1) {
        s = runs.front().text;
    } else {
        joined_.clear();
        for (const markdown::detail::Run& run : runs) joined_ += run.text;
        s = joined_;
    }

    // The tally keeps first-met order; an open-addressing index finds an entry, so a paragraph
    // with many distinct phrases stays linear. A chunk takes three bytes a character or more,
    // so there are at most size / 6 of them; twice that many slots keep the probes short. Only
    // this paragraph's share of the index is cleared, so a long paragraph earlier in the
    // article costs the later ones nothing.
    tally_.clear();
    std::size_t slots = 16;
    while (slots < s.size() / 3) slots <<= 1;
    if (index_.size() < slots) index_.resize(slots);
    std::fill(index_.begin(), index_.begin() + static_cast<std::ptrdiff_t>(slots), 0u);
    const auto count = [&](std::size_t start, std::size_t end, std::size_t first) {
        const std::size_t size = end - start;
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        if (s.size() - start >= 16) {
            // Whole words, masked to the phrase: no copy of a variable length.
            std::memcpy(&head, s.data() + start, 8);
            std::memcpy(&tail, s.data() + start + 8, 8);
            if (size < 8) head &= (std::uint64_t{1} << (8 * size)) - 1;
            tail = size <= 8 ? 0 : tail & ((std::uint64_t{1} << (8 * (size - 8))) - 1);
        } else {
            head = load_padded(s.data() + start, size < 8 ? size : 8);
            tail = size > 8 ? load_padded(s.data() + start + 8, size - 8) : 0;
        }
        std::size_t h = phrase_hash(head, tail, size) & (slots - 1);
        while (index_[h] != 0) {
            Tally& t = tally_[index_[h] - 1];
            if (t.head == head && t.tail == tail && t.size == size) {
                ++t.count;
                return;
            }
            h = (h + 1) & (slots - 1);
        }
        tally_.push_back({head, tail, static_cast<std::uint32_t>(size), 1, start, first});
        index_[h] = static_cast<std::uint32_t>(tally_.size());
    };

    std::size_t pos = 0;    // byte offset
    std::size_t chars = 0;  // character index of pos
    while (pos < s.size()) {
        const std::size_t length = cjk_run(s, pos);
        if (length == 0) {
            // ASCII is one character a byte: a run of it is passed over at once.
            if (static_cast<unsigned char>(s[pos]) < 0x80) {
                const std::size_t ascii = ascii_run(s, pos);
                pos += ascii;
                chars += ascii;
            } else {
                pos += char_length(s, pos);
                ++chars;
            }
            continue;
        }
        const std::size_t start = pos;
        pos += length * CJK_BYTES;
        const std::size_t start_char = chars;
        chars += length;
        if (length == 1 || (length == 2 && is_stop_word(s.substr(start, pos - start)))) continue;
        count(start, pos, start_char);
    }

    // The first few in the tally's order, picked without sorting it all.
    std::array<const Tally*, MAX_KEYWORDS> best{};
    std::size_t found = 0;
    for (const Tally& t : tally_) {
        std::size_t at = found;
        while (at > 0 && ranks_before(t, *best[at - 1])) --at;
        if (at >= MAX_KEYWORDS) continue;
        if (found < MAX_KEYWORDS) ++found;
        for (std::size_t k = found - 1; k > at; --k) best[k] = best[k - 1];
        best[at] = &t;
    }
    for (std::size_t k = 0; k < found; ++k) out.emplace_back(s.substr(best[k]->offset, best[k]->size));
}

std::vector<std::string> extract_keywords(const std::vector<markdown::Inline>& runs) {
    KeywordScratch scratch;
    std::vector<std::string> keywords;
    scratch.extract(markdown::detail::to_runs(runs), keywords);
    return keywords;
}

}  // namespace quorvel::engine::gzh
