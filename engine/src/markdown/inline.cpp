#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "markdown/views.hpp"
#include "quorvel/engine/markdown.hpp"

namespace quorvel::engine::markdown {

namespace {

bool is_ascii_punctuation(char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

struct DoubledMark {
    std::string_view pair;
    Inline::Kind kind;
};

constexpr std::array<DoubledMark, 4> DOUBLED_MARKS{{
    {"**", Inline::Bold},
    {"==", Inline::Highlight},
    {"++", Inline::Underline},
    {"~~", Inline::Mark},
}};

constexpr std::string_view U_OPEN = "<u>";
constexpr std::string_view U_CLOSE = "</u>";

// Finds one kind of closing delimiter while remembering failed searches. A search that
// found nothing from position p finds nothing from any later position either, and the reader
// only moves forward, so every unclosed opener after the first costs O(1) instead of a scan
// to the end. A successful search stops at the closer and reading resumes after it, so the
// bytes it scanned are consumed: the whole pass stays linear.
class CloserSearch {
public:
    explicit CloserSearch(std::string_view closer) : closer_(closer) {}

    std::size_t find(std::string_view text, std::size_t from) {
        if (from >= none_from_) return std::string_view::npos;
        const std::size_t at = text.find(closer_, from);
        if (at == std::string_view::npos) none_from_ = from;
        return at;
    }

private:
    std::string_view closer_;
    std::size_t none_from_ = std::string_view::npos;
};

// Only these bytes can start an escape or a mark; everything else is copied in runs.
constexpr bool may_open(char ch) noexcept {
    return ch == '\\' || ch == '`' || ch == '*' || ch == '=' || ch == '+' || ch == '~' || ch == '<';
}

// Offset of the first byte at or after `from` that may start an escape or a mark, or the size.
std::size_t next_opener(std::string_view text, std::size_t from) noexcept {
#ifdef __SSE2__
    // Sixteen bytes at a time: most text holds none of the seven.
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i backtick = _mm_set1_epi8('`');
    const __m128i star = _mm_set1_epi8('*');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i plus = _mm_set1_epi8('+');
    const __m128i tilde = _mm_set1_epi8('~');
    const __m128i lt = _mm_set1_epi8('<');
    while (from + 16 <= text.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, backtick)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, star), _mm_cmpeq_epi8(v, equals))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, plus), _mm_cmpeq_epi8(v, tilde)), _mm_cmpeq_epi8(v, lt)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        from += 16;
    }
#endif
    while (from < text.size() && !may_open(text[from])) ++from;
    return from;
}

}  // namespace

namespace detail {

// Every delimiter is ASCII and a UTF-8 continuation byte is never ASCII, so byte positions of
// delimiters are character boundaries, and any other byte (an invalid one included) is copied
// through as text.
void parse_inline_into(std::string_view text, TextStore& store, std::vector<Run>& runs) {
    constexpr std::size_t NONE = std::string_view::npos;
    CloserSearch backtick("`");
    CloserSearch u_close(U_CLOSE);
    std::array<CloserSearch, DOUBLED_MARKS.size()> pair_close{
        CloserSearch(DOUBLED_MARKS[0].pair), CloserSearch(DOUBLED_MARKS[1].pair), CloserSearch(DOUBLED_MARKS[2].pair),
        CloserSearch(DOUBLED_MARKS[3].pair)};

    // The pending text run is text[from, i) as long as it stands in the text as it is. An
    // escape drops its backslash, and from then on the run is put together in `escaped`, to be
    // kept in the store when it ends.
    std::size_t from = 0;
    std::string escaped;
    bool is_escaped = false;
    auto end_text = [&](std::size_t at) {
        if (is_escaped) {
            if (!escaped.empty()) runs.push_back(Run{Inline::Text, store.keep(escaped)});
            escaped.clear();
            is_escaped = false;
        } else if (at > from) {
            runs.push_back(Run{Inline::Text, text.substr(from, at - from)});
        }
    };
    auto emit = [&](std::size_t at, Inline::Kind kind, std::string_view content) {
        end_text(at);
        runs.push_back(Run{kind, content});
    };

    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!may_open(c)) {
            const std::size_t j = next_opener(text, i + 1);
            if (is_escaped) escaped.append(text, i, j - i);
            i = j;
            continue;
        }
        const bool has_next = i + 1 < text.size();

        if (c == '\\' && has_next && is_ascii_punctuation(text[i + 1])) {
            if (!is_escaped) {
                escaped.assign(text, from, i - from);
                is_escaped = true;
            }
            escaped.push_back(text[i + 1]);
            i += 2;
            continue;
        }

        if (c == '`' && has_next) {
            const std::size_t close = backtick.find(text, i + 1);
            if (close != NONE) {
                emit(i, Inline::Code, text.substr(i + 1, close - i - 1));
                i = close + 1;
                from = i;
                continue;
            }
        }

        bool matched = false;
        for (std::size_t m = 0; m < DOUBLED_MARKS.size() && !matched; ++m) {
            const DoubledMark& mark = DOUBLED_MARKS[m];
            if (!text.substr(i).starts_with(mark.pair)) continue;
            // A closing pair found from i + 2 also guarantees the four characters the
            // opener needs, so no separate length test is required.
            const std::size_t close = pair_close[m].find(text, i + 2);
            if (close != NONE) {
                emit(i, mark.kind, text.substr(i + 2, close - i - 2));
                i = close + 2;
                from = i;
                matched = true;
            }
        }
        if (matched) continue;

        if (text.substr(i).starts_with(U_OPEN)) {
            // As above, a "</u>" at or after i + 3 implies the seven characters needed.
            const std::size_t close = u_close.find(text, i + U_OPEN.size());
            if (close != NONE) {
                emit(i, Inline::Underline, text.substr(i + U_OPEN.size(), close - i - U_OPEN.size()));
                i = close + U_CLOSE.size();
                from = i;
                continue;
            }
        }

        if (is_escaped) escaped.push_back(c);
        ++i;
    }
    end_text(text.size());
}

std::vector<Inline> to_inlines(std::span<const Run> runs) {
    std::vector<Inline> out;
    out.reserve(runs.size());
    for (const Run& run : runs) out.push_back(Inline{run.kind, std::string(run.text)});
    return out;
}

std::vector<Run> to_runs(const std::vector<Inline>& runs) {
    std::vector<Run> out;
    out.reserve(runs.size());
    for (const Inline& run : runs) out.push_back(Run{run.kind, run.text});
    return out;
}

}  // namespace detail

std::vector<Inline> parse_inline(std::string_view text) {
    detail::TextStore store;
    std::vector<detail::Run> runs;
    detail::parse_inline_into(text, store, runs);
    return detail::to_inlines(runs);
}

}  // namespace quorvel::engine::markdown
