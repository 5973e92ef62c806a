// Title, headings and paragraphs with their inline runs and keyword emphasis.
#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "quorvel/engine/text.hpp"
#include "quorvel/engine/theme.hpp"
#include "theme/markup.hpp"

namespace quorvel::engine::theme {
namespace {

using detail::fill;
using detail::fill_until;
using detail::num;
using detail::Run;
using detail::Runs;

enum class HeadingLayout { Badge, LeftRule, BottomRule, TopRuleLabel };

HeadingLayout heading_layout(std::uint8_t style_index) {
    switch (style_index) {
        case 4:
        case 15:
        case 16: return HeadingLayout::LeftRule;
        case 8:
        case 9:
        case 14: return HeadingLayout::BottomRule;
        case 7:
        case 13: return HeadingLayout::TopRuleLabel;
        default: return HeadingLayout::Badge;
    }
}

// A text cut into characters: code points for comparing, byte offsets for copying.
struct Chars {
    std::vector<char32_t> cps;
    std::vector<std::size_t> starts;  // byte offset of each character, plus the end
};

// Cuts `s` into `c`, whose buffers are reused from one text to the next.
void split_chars_into(Chars& c, std::string_view s) {
    c.cps.clear();
    c.starts.clear();
    c.cps.reserve(s.size());
    c.starts.reserve(s.size() + 1);
    for (std::size_t pos = 0; pos < s.size();) {
        const text::Char ch = text::decode(s, pos);
        c.cps.push_back(ch.cp);
        c.starts.push_back(pos);
        pos += ch.len > 0 ? ch.len : 1;  // always advance, whatever the decoder says
    }
    c.starts.push_back(s.size());
}

Chars split_chars(std::string_view s) {
    Chars c;
    split_chars_into(c, s);
    return c;
}

void append_stretch(std::string& out, std::string_view stretch) {
    if (stretch.empty()) return;
    out += R"(<span leaf="" style="">)";
    detail::append_escaped(out, stretch);
    out += "</span>";
}

void append_keyword(std::string& out, std::string_view underline, std::string_view keyword) {
    out += R"(<span leaf="" style=")";
    out += underline;
    out += R"(">)";
    detail::append_escaped(out, keyword);
    out += "</span>";
}

// Walks the text by characters. At each position the longest keyword of two characters or
// more that matches there wins (the earliest in the list among equals); matched keywords are
// written in the underline style, the plain stretches between them with an empty style.
// Matches never overlap: the search resumes behind each one.
void append_with_keywords_by_chars(std::string& out, std::string_view text, const std::vector<Chars>& kws,
                                   const std::vector<std::string>& keywords, std::string_view underline, Chars& txt) {
    split_chars_into(txt, text);
    const std::size_t n = txt.cps.size();
    std::size_t stretch_from = 0;  // character index where the pending stretch begins
    std::size_t i = 0;
    while (i < n) {
        const std::string* best = nullptr;
        std::size_t best_len = 0;
        for (std::size_t k = 0; k < kws.size(); ++k) {
            const std::size_t len = kws[k].cps.size();
            if (len < 2 || len > n - i || len <= best_len || kws[k].cps[0] != txt.cps[i]) continue;
            const auto at = txt.cps.begin() + static_cast<std::ptrdiff_t>(i);
            if (std::equal(kws[k].cps.begin(), kws[k].cps.end(), at)) {
                best = &keywords[k];
                best_len = len;
            }
        }
        if (best == nullptr) {
            ++i;
            continue;
        }
        append_stretch(out, text.substr(txt.starts[stretch_from], txt.starts[i] - txt.starts[stretch_from]));
        append_keyword(out, underline, *best);
        i += best_len;
        stretch_from = i;
    }
    append_stretch(out, text.substr(txt.starts[stretch_from]));
}

constexpr bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether a character of `text` begins at byte `end`, decoding from `from`, where one begins.
bool char_starts_at(std::string_view text, std::size_t from, std::size_t end) noexcept {
    while (from < end) from += text::decode(text, from).len;
    return from == end;
}

// text::char_count(k), read three bytes at a time where k is made of three-byte characters
// whose lead byte takes any continuation bytes (E1..EC, EE, EF), as keywords found in Chinese
// text are: each is one character, as decoding finds it.
std::size_t keyword_chars(std::string_view k) noexcept {
    if (k.size() % 3 != 0) return text::char_count(k);
    for (std::size_t i = 0; i < k.size(); i += 3) {
        const auto lead = static_cast<unsigned char>(k[i]);
        if (lead < 0xE1 || lead > 0xEF || lead == 0xED || !is_continuation(k[i + 1]) || !is_continuation(k[i + 2]))
            return text::char_count(k);
    }
    return k.size() / 3;
}

}  // namespace

namespace detail {

void KeywordSet::assign(const std::vector<std::string>& keywords) {
    keywords_ = &keywords;
    entries_.clear();
    may_start_.fill(false);
    pair_count_ = 0;
    by_chars_ = false;
    entries_.reserve(keywords.size());
    for (const auto& k : keywords) {
        const std::size_t chars = keyword_chars(k);
        // A byte that continues a character begins a character only where the text around it
        // is broken; such keywords are matched character by character.
        if (chars >= 2 && is_continuation(k.front())) by_chars_ = true;
        std::uint64_t prefix = 0;
        std::memcpy(&prefix, k.data(), std::min<std::size_t>(k.size(), 8));
        const std::uint64_t mask = k.size() >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k.size())) - 1;
        entries_.push_back({k, chars, prefix, mask});
        if (chars < 2) continue;
        may_start_[static_cast<unsigned char>(k.front())] = true;
        const std::array<char, 2> pair{k[0], k[1]};
        if (std::find(pairs_.begin(), pairs_.begin() + static_cast<std::ptrdiff_t>(pair_count_), pair) ==
            pairs_.begin() + static_cast<std::ptrdiff_t>(pair_count_)) {
            if (pair_count_ < pairs_.size()) pairs_[pair_count_] = pair;
            ++pair_count_;  // more than pairs_ holds: the byte test alone picks the candidates
        }
    }
}

std::size_t KeywordSet::next_candidate(std::string_view text, std::size_t pos) const noexcept {
    const std::size_t n = text.size();
#ifdef __SSE2__
    if (pair_count_ > 0 && pair_count_ <= pairs_.size()) {
        // Where the first two bytes of a keyword stand, sixteen positions at a time.
        __m128i wanted[2 * MAX_PAIRS];
        for (std::size_t k = 0; k < pair_count_; ++k) {
            wanted[2 * k] = _mm_set1_epi8(pairs_[k][0]);
            wanted[2 * k + 1] = _mm_set1_epi8(pairs_[k][1]);
        }
        while (pos + 17 <= n) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos + 1));
            __m128i hit = _mm_setzero_si128();
            for (std::size_t k = 0; k < pair_count_; ++k)
                hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(first, wanted[2 * k]),
                                                      _mm_cmpeq_epi8(second, wanted[2 * k + 1])));
            const int mask = _mm_movemask_epi8(hit);
            if (mask != 0) return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            pos += 16;
        }
    }
#endif
    while (pos < n && !may_start_[static_cast<unsigned char>(text[pos])]) ++pos;
    return pos;
}

// The same walk on bytes. A byte that does not continue a character always begins one (a
// decoded character never swallows one), so every such byte is a character position, and
// positions within a character are never one: the walk only tries keywords at bytes that
// begin characters. Equal characters are equal bytes, so a keyword matches where its bytes
// do and a character of the text begins right after them.
void KeywordSet::append(std::string& out, std::string_view text, std::string_view underline) const {
    if (by_chars_) {
        std::vector<Chars> split;
        split.reserve(keywords_->size());
        for (const auto& k : *keywords_) split.push_back(split_chars(k));
        Chars scratch;
        append_with_keywords_by_chars(out, text, split, *keywords_, underline, scratch);
        return;
    }
    const std::size_t n = text.size();
    std::size_t stretch_from = 0;
    std::size_t pos = 0;
    while (pos < n) {
        // Only the first bytes of keywords can start a match; none of them continues a character.
        pos = next_candidate(text, pos);
        if (pos >= n) break;
        std::uint64_t head = 0;
        if (n - pos >= 8) std::memcpy(&head, text.data() + pos, 8);  // a fixed size stays in registers
        else std::memcpy(&head, text.data() + pos, n - pos);
        const Entry* best = nullptr;
        {
            for (const Entry& e : entries_) {
                const std::size_t size = e.bytes.size();
                if (e.chars < 2 || size > n - pos || (head & e.mask) != e.prefix ||
                    (best != nullptr && e.chars <= best->chars))
                    continue;
                if (size > 8 && std::memcmp(text.data() + pos + 8, e.bytes.data() + 8, size - 8) != 0) continue;
                const std::size_t end = pos + size;
                if (end < n && is_continuation(text[end]) && !char_starts_at(text, pos, end)) continue;
                best = &e;
            }
        }
        if (best == nullptr) {
            ++pos;
            continue;
        }
        append_stretch(out, text.substr(stretch_from, pos - stretch_from));
        append_keyword(out, underline, best->bytes);
        pos += best->bytes.size();
        stretch_from = pos;
    }
    append_stretch(out, text.substr(stretch_from));
}

}  // namespace detail

std::string Theme::render_title(std::string_view text) const {
    std::string out;
    detail::append_title(out, *this, text);
    return out;
}

std::string Theme::render_heading(std::string_view number, std::string_view kicker, std::string_view text) const {
    std::string out;
    detail::append_heading(out, *this, number, kicker, text);
    return out;
}

std::string Theme::render_subheading(std::string_view text) const {
    std::string out;
    detail::append_subheading(out, *this, text);
    return out;
}

std::string Theme::text_with_keywords(std::string_view text, const std::vector<std::string>& keywords) const {
    std::string out;
    detail::KeywordSet(keywords).append(out, text, escape_html(underline_css));
    return out;
}

std::string Theme::render_paragraph(const std::vector<markdown::Inline>& runs,
                                    const std::vector<std::string>& keywords) const {
    std::string out;
    detail::append_paragraph(out, *this, detail::RunTags(*this), markdown::detail::to_runs(runs),
                             detail::KeywordSet(keywords));
    return out;
}

namespace detail {

RunTags::RunTags(const Theme& t) {
    fill(bold, R"(<span leaf="" style="color:{};font-weight:700;">)", {escape_html(t.primary)});
    // A leaf like every other run, so the editor keeps its text; the monospace font still
    // exempts it from the punctuation check.
    fill(
        code,
        R"(<span leaf="" style="background:#F1F5F9;color:{};padding:1px 6px;border-radius:4px;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:14px;">)",
        {escape_html(t.primary)});
    fill(highlight, R"(<span leaf="" style="background:linear-gradient(transparent 60%, {} 60%);font-weight:600;">)",
         {escape_html(t.light_tag)});
    underline_css = escape_html(t.underline_css);
    fill(underline, R"(<span leaf="" style="{}">)", {underline_css});
    fill(mark, R"(<span leaf="" style="border-bottom:2px solid {};background:{};">)",
         {escape_html(t.rule_color), escape_html(t.light_bg)});
    fill(paragraph, R"(<p style="margin:0 0 18px;font-size:{}px;line-height:1.9;color:{};">)",
         {num(t.body_font_size), escape_html(t.body_color)});
    fill_block_openers(*this, t);
}

void append_leaf(std::string& out, std::string_view s) {
    out += R"(<span leaf="">)";
    append_escaped(out, s);
    out += "</span>";
}

// The title and headings end in their text's leaf: the template is written up to it, the leaf
// straight after, then the rest.
void append_title(std::string& out, const Theme& t, std::string_view text) {
    const std::string_view rest = fill_until(
        out,
        R"(<section style="margin:0 0 8px;"><p style="margin:0;font-size:{}px;font-weight:{};color:{};line-height:1.4;letter-spacing:0.5px;">{}</p></section>)",
        {num(t.h1_font_size), num(t.h1_font_weight), escape_html(t.title_color)});
    append_leaf(out, text);
    out += rest;
}

void append_heading(std::string& out, const Theme& t, std::string_view number, std::string_view kicker,
                    std::string_view text) {
    // Number and kicker come from the pipeline's own fixed tables, never from the author.
    const std::string size = num(t.h2_font_size);
    const std::string weight = num(t.h2_font_weight);
    const std::string title = escape_html(t.title_color);
    const std::string accent = escape_html(t.primary);
    std::string_view rest;
    switch (heading_layout(t.style_index)) {
        case HeadingLayout::LeftRule:
            rest = fill_until(
                out,
                R"(<section style="margin:36px 0 17px;border-left:2px solid {};padding-left:14px;"><span style="font-size:{}px;font-weight:{};color:{};line-height:1.45;">{}</span></section>)",
                {accent, size, weight, title});
            break;
        case HeadingLayout::BottomRule:
            rest = fill_until(
                out,
                R"(<section style="margin:34px 0 16px;padding-bottom:8px;border-bottom:1px solid {};"><span style="font-size:{}px;font-weight:{};color:{};line-height:1.4;">{}</span></section>)",
                {accent, size, weight, title});
            break;
        case HeadingLayout::TopRuleLabel:
            rest = fill_until(
                out,
                R"(<section style="margin:34px 0 16px;padding-top:10px;border-top:3px solid {};"><span style="font-size:11px;font-weight:800;color:{};letter-spacing:2px;margin-right:10px;">{} {}</span><span style="font-size:{}px;font-weight:{};color:{};line-height:1.4;">{}</span></section>)",
                {accent, accent, number, kicker, size, weight, title});
            break;
        case HeadingLayout::Badge:
            rest = fill_until(
                out,
                R"(<section style="margin:34px 0 16px;display:flex;align-items:baseline;"><span style="font-size:13px;font-weight:800;color:#fff;background:{};border-radius:5px;padding:2px 9px;margin-right:12px;letter-spacing:1px;">{}</span><span style="font-size:11px;font-weight:700;color:{};letter-spacing:2px;margin-right:10px;text-transform:uppercase;">{}</span><span style="font-size:{}px;font-weight:{};color:{};line-height:1.4;">{}</span></section>)",
                {accent, number, accent, kicker, size, weight, title});
            break;
    }
    append_leaf(out, text);
    out += rest;
}

void append_subheading(std::string& out, const Theme& t, std::string_view text) {
    const std::string_view rest = fill_until(
        out,
        R"(<p style="margin:24px 0 12px;font-size:{}px;font-weight:{};color:{};line-height:1.5;border-left:4px solid {};padding-left:12px;">{}</p>)",
        {num(t.h3_font_size), num(t.h3_font_weight), escape_html(t.title_color), escape_html(t.primary)});
    append_leaf(out, text);
    out += rest;
}

void append_paragraph(std::string& out, const Theme&, const RunTags& tags, Runs runs, const KeywordSet& keywords) {
    out += tags.paragraph;
    append_runs(out, tags, runs, keywords);
    out += "</p>";
}

void append_runs(std::string& out, const RunTags& tags, Runs runs, const KeywordSet& keywords) {
    using markdown::Inline;
    const bool emphasis = !keywords.empty();
    for (const Run& run : runs) {
        const std::string* open = nullptr;
        switch (run.kind) {
            case Inline::Text:
                if (emphasis) keywords.append(out, run.text, tags.underline_css);
                else append_leaf(out, run.text);
                continue;
            case Inline::Bold: open = &tags.bold; break;
            case Inline::Code: open = &tags.code; break;
            case Inline::Highlight: open = &tags.highlight; break;
            case Inline::Underline: open = &tags.underline; break;
            case Inline::Mark: open = &tags.mark; break;
        }
        if (open == nullptr) continue;
        out += *open;
        append_escaped(out, run.text);
        out += "</span>";
    }
}

void append_block_runs(std::string& out, const RunTags& tags, Runs runs) {
    // An empty text has no runs; it still gets its (empty) leaf, as a plain text always did.
    if (runs.empty()) append_leaf(out, "");
    else append_runs(out, tags, runs, KeywordSet{});
}

}  // namespace detail

}  // namespace quorvel::engine::theme
