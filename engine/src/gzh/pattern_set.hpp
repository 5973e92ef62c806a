#pragma once
// A fixed set of lower-case ASCII patterns, found all at once in one pass over a text as if
// the text had been lower-cased first (an Aho-Corasick automaton, built at compile time).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvel::engine::gzh {

template <std::size_t Patterns, std::size_t MaxStates>
class PatternSet {
    static_assert(Patterns <= 32, "one bit per pattern");
    static_assert(MaxStates <= 256, "states are bytes");
    static_assert(Patterns > 0);

public:
    consteval explicit PatternSet(const std::array<std::string_view, Patterns>& patterns) {
        // Bytes that occur in no pattern all behave alike and share class 0, which keeps the
        // table small (and its compile-time construction within the evaluation limits).
        std::size_t classes = 1;
        for (const auto pattern : patterns) {
            if (pattern.size() < 2) throw "patterns have two bytes at least";
            for (const char c : pattern) {
                const auto b = static_cast<unsigned char>(c);
                if (b >= 0x80 || (b >= 'A' && b <= 'Z')) throw "patterns are lower-case ASCII";
                if (class_of_[b] != 0) continue;
                if (classes >= MAX_CLASSES) throw "too many distinct pattern bytes";
                class_of_[b] = static_cast<std::uint8_t>(classes++);
            }
        }
        for (std::size_t b = 0; b < 256; ++b) folded_class_[b] = class_of_[b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b];
        folded_class_[0xE2] = LEAD_OF_FOLDED;
        folded_class_[0xC4] = LEAD_OF_FOLDED;
        // Byte pairs that may begin a pattern, in either letter case; any pair holding the
        // first byte of a character that lower-cases to ASCII is kept too.
        for (const auto pattern : patterns)
            for (const unsigned char a : case_variants(static_cast<unsigned char>(pattern[0])))
                for (const unsigned char b : case_variants(static_cast<unsigned char>(pattern[1]))) set_pair(a, b);
        for (std::size_t x = 0; x < 256; ++x) {
            for (const unsigned char lead : {static_cast<unsigned char>(0xE2), static_cast<unsigned char>(0xC4)}) {
                set_pair(static_cast<unsigned char>(x), lead);
                set_pair(lead, static_cast<unsigned char>(x));
            }
        }
        // The trie; 0 is the root, and no edge leads back to it.
        std::size_t states = 1;
        for (std::size_t p = 0; p < Patterns; ++p) {
            std::size_t s = 0;
            for (const char c : patterns[p]) {
                const std::uint8_t k = class_of_[static_cast<unsigned char>(c)];
                if (next_[s][k] == 0) {
                    if (states >= MaxStates) throw "too many states";
                    next_[s][k] = static_cast<std::uint8_t>(states++);
                }
                s = next_[s][k];
            }
            out_[s] |= std::uint32_t{1} << p;
        }
        // Breadth first: each missing edge follows the longest proper suffix that has one.
        std::array<std::uint8_t, MaxStates> fail{};
        std::array<std::uint8_t, MaxStates> queue{};
        std::size_t head = 0;
        std::size_t tail = 0;
        for (std::size_t k = 1; k < classes; ++k)
            if (next_[0][k] != 0) queue[tail++] = next_[0][k];
        while (head < tail) {
            const std::uint8_t s = queue[head++];
            out_[s] |= out_[fail[s]];
            for (std::size_t k = 1; k < classes; ++k) {
                const std::uint8_t child = next_[s][k];
                if (child != 0) {
                    fail[child] = next_[fail[s]][k];
                    queue[tail++] = child;
                } else {
                    next_[s][k] = next_[fail[s]][k];
                }
            }
        }
    }

    // Where a scan stands: the automaton's state and the patterns found so far (bit p for
    // pattern p). A text may be scanned in consecutive pieces, provided no piece boundary
    // falls inside a multi-byte character.
    struct Cursor {
        std::uint8_t state = 0;
        std::uint32_t found = 0;
    };

    // Scans as if the text had been lower-cased first. Lower-casing is Unicode's as far as
    // ASCII patterns can tell: ASCII letters, and the two characters whose lower-case forms
    // hold ASCII, the Kelvin sign ("k") and the capital I with dot above ("i" and a combining
    // dot). Every other byte, invalid ones included, stands for itself.
    void advance(Cursor& c, std::string_view s) const noexcept {
        std::uint8_t state = c.state;
        std::uint32_t found = c.found;
        const auto step = [&](std::uint8_t k) {
            state = next_[state][k];
            found |= out_[state];
        };
        const std::size_t n = s.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (state == 0) {
                // A byte of a multi-byte character is no pattern byte, so from the root it
                // leads back to the root: runs of them (most of a Chinese text) are passed
                // over sixteen at a time. The two lead bytes of the characters that fold to
                // ASCII stop the run.
                i = skip_foreign(s, i);
                if (i >= n) break;
                // At the root, a byte can lead into a pattern only together with the next one:
                // when the two begin none, reading the first leaves the root or a one-byte
                // prefix, and the second then ends where it would have from the root. So the
                // first is passed over without a step. Most bytes of article HTML go this way.
                while (i + 1 < n && !begins_pattern(s.data() + i)) ++i;
            }
            std::uint8_t k = folded_class_[static_cast<unsigned char>(s[i])];
            if (k == LEAD_OF_FOLDED) [[unlikely]] {
                k = 0;
                if (s.substr(i, 3) == "\xE2\x84\xAA") {
                    k = class_of_['k'];
                    i += 2;
                } else if (s.substr(i, 2) == "\xC4\xB0") {
                    step(class_of_['i']);
                    step(class_of_[0xCC]);
                    k = class_of_[0x87];
                    i += 1;
                }
            }
            step(k);
        }
        c.state = state;
        c.found = found;
    }

    // The patterns found in the whole text.
    std::uint32_t scan(std::string_view s) const noexcept {
        Cursor c;
        advance(c, s);
        return c.found;
    }

private:
    // The first offset at or after `i` that holds an ASCII byte or the lead byte of a
    // character folding to ASCII; s.size() when there is none.
    static std::size_t skip_foreign(std::string_view s, std::size_t i) noexcept {
#ifdef __SSE2__
        const __m128i kelvin_lead = _mm_set1_epi8(static_cast<char>(0xE2));
        const __m128i dotted_i_lead = _mm_set1_epi8(static_cast<char>(0xC4));
        while (i + 16 <= s.size()) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            // movemask takes the top bit: set for the bytes of multi-byte characters.
            const int foreign = _mm_movemask_epi8(v);
            const int lead =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, kelvin_lead), _mm_cmpeq_epi8(v, dotted_i_lead)));
            const unsigned stop = static_cast<unsigned>(~foreign | lead) & 0xFFFFu;
            if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctz(stop));
            i += 16;
        }
#endif
        for (; i < s.size(); ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80 || b == 0xE2 || b == 0xC4) return i;
        }
        return s.size();
    }

    // Whether the two bytes at `p` may begin a pattern. They are read as one little-endian
    // word, the first byte low, which is how the table is indexed.
    static std::size_t pair_at(const char* p) noexcept {
        return std::size_t{static_cast<unsigned char>(p[0])} | std::size_t{static_cast<unsigned char>(p[1])} << 8;
    }
    bool begins_pattern(const char* p) const noexcept {
        const std::size_t pair = pair_at(p);
        return (pairs_[pair >> 6] >> (pair & 63)) & 1u;
    }

    consteval void set_pair(unsigned char a, unsigned char b) {
        const std::size_t pair = std::size_t{a} | std::size_t{b} << 8;
        pairs_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    }

    static consteval std::array<unsigned char, 2> case_variants(unsigned char c) {
        if (c >= 'a' && c <= 'z') return {c, static_cast<unsigned char>(c - 'a' + 'A')};
        return {c, c};
    }

    // A power of two, so that a row is found by a shift.
    static constexpr std::size_t MAX_CLASSES = 64;
    // Marks the first bytes of the two non-ASCII characters that lower-case to ASCII.
    static constexpr std::uint8_t LEAD_OF_FOLDED = 0xFF;

    std::array<std::uint8_t, 256> class_of_{};
    // class_of_ of the lower-cased byte, so that scanning folds case for free.
    std::array<std::uint8_t, 256> folded_class_{};
    std::array<std::array<std::uint8_t, MAX_CLASSES>, MaxStates> next_{};
    std::array<std::uint32_t, MaxStates> out_{};
    std::array<std::uint64_t, 1024> pairs_{};  // one bit per byte pair, first byte low
};

}  // namespace quorvel::engine::gzh
