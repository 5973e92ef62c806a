#pragma once
// Small builders shared by the block renderers. Every text that is not a fixed part of a
// template goes through escape_html on its way in, theme values included: an overridden
// colour or CSS fragment must not be able to end the attribute it stands in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/views.hpp"
#include "quorvel/engine/markdown.hpp"

namespace quorvel::engine::theme {
struct Theme;
}

namespace quorvel::engine::theme::detail {

using markdown::detail::Run;
using Runs = std::span<const Run>;
using Texts = std::span<const std::string_view>;

// Reads the inline marks of list items and table cells as they are written, into runs kept
// from one text to the next; runs whose escapes were read are kept in `store`.
struct InlineReader {
    explicit InlineReader(markdown::detail::TextStore& s) : store(s) {}
    Runs read(std::string_view text) {
        runs.clear();
        markdown::detail::parse_inline_into(text, store, runs);
        return runs;
    }
    markdown::detail::TextStore& store;
    std::vector<Run> runs;
};

// Appends escape_html(s).
void append_escaped(std::string& out, std::string_view s);

// The leaf run of a text: <span leaf="">escaped text</span>.
std::string leaf(std::string_view s);

// Decimal form of a size or weight.
std::string num(std::uint16_t n);

// Appends the template with each "{}" replaced by the next argument, in order. Arguments
// are inserted as given: callers escape them first. Templates hold no other braces.
void fill(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args);

// Appends the template with its first placeholders replaced by `args`, up to the next "{}",
// and answers the template behind that one (empty when there is none): the caller writes what
// belongs there straight into `out`, then fills the rest.
std::string_view fill_until(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args);

// The opening tags of the marked runs in one theme, escaped and filled in once per article
// rather than once per run. Every run closes with "</span>".
struct RunTags {
    explicit RunTags(const Theme& t);
    std::string bold, code, highlight, underline, mark;
    std::string underline_css;  // escaped, for keyword emphasis
    // The same for the blocks an article repeats most: a paragraph's element, a list item up
    // to its marker, and the cells of a table's head and body up to their text.
    std::string paragraph, list_item, head_cell, body_cell;
};

// Fills in the block openers of `tags` (the run openers are the constructor's).
void fill_block_openers(RunTags& tags, const Theme& t);

// The keywords of one paragraph, ready to be emphasised in its plain runs. Holds on to the
// list it was made from. One set serves paragraph after paragraph, keeping its memory.
class KeywordSet {
public:
    KeywordSet() = default;
    explicit KeywordSet(const std::vector<std::string>& keywords) { assign(keywords); }
    void assign(const std::vector<std::string>& keywords);
    bool empty() const noexcept { return keywords_ == nullptr || keywords_->empty(); }
    // Appends one Text run with every occurrence of a keyword (two characters or more, the
    // longest first, the earliest in the list among equals) in the underline style, and the
    // stretches between them as empty-styled leaf runs.
    void append(std::string& out, std::string_view text, std::string_view underline) const;

private:
    struct Entry {
        std::string_view bytes;
        std::size_t chars;
        std::uint64_t prefix;  // the first eight bytes (fewer in a shorter keyword), as loaded
        std::uint64_t mask;    // the bits of prefix that belong to the keyword
    };
    // The first byte at or after `pos` where a keyword may begin, or the text's size.
    std::size_t next_candidate(std::string_view text, std::size_t pos) const noexcept;

    static constexpr std::size_t MAX_PAIRS = 4;
    const std::vector<std::string>* keywords_ = nullptr;
    std::vector<Entry> entries_;
    std::array<bool, 256> may_start_{};
    // The distinct first two bytes of the keywords, when there are few of them.
    std::array<std::array<char, 2>, MAX_PAIRS> pairs_{};
    std::size_t pair_count_ = 0;
    bool by_chars_ = false;
};

// Appends the leaf run of a text.
void append_leaf(std::string& out, std::string_view s);

// Appends a whole paragraph: its element and its runs, with keyword emphasis of the plain
// runs when keywords are given.
void append_paragraph(std::string& out, const Theme& t, const RunTags& tags, Runs runs, const KeywordSet& keywords);

// Appends the inline runs of a paragraph, each in its run template, with keyword emphasis of
// the plain runs when keywords are given.
void append_runs(std::string& out, const RunTags& tags, Runs runs, const KeywordSet& keywords);

// The block renderers, appending to `out`; the Theme methods wrap them.
void append_title(std::string& out, const Theme& t, std::string_view text);
void append_heading(std::string& out, const Theme& t, std::string_view number, std::string_view kicker,
                    std::string_view text);
void append_subheading(std::string& out, const Theme& t, std::string_view text);
void append_intro(std::string& out, const Theme& t, const RunTags& tags, Runs runs);
void append_quote(std::string& out, const Theme& t, const RunTags& tags, Runs runs);
void append_list(std::string& out, const Theme& t, const RunTags& tags, bool ordered, Texts items,
                 InlineReader& reader);
// A table is its head, then each of its rows, then the text the head answers.
std::string_view append_table_head(std::string& out, const Theme& t, const RunTags& tags, Texts header,
                                   InlineReader& reader);
void append_table_row(std::string& out, const Theme& t, const RunTags& tags, Texts cells, InlineReader& reader);
void append_code(std::string& out, std::string_view lang, std::string_view code);
void append_image(std::string& out, const Theme& t, std::string_view alt, std::string_view url, bool gif);
void append_toc(std::string& out, const Theme& t, Texts headings);

// Appends the runs of a list item, quote or table cell: the paragraph's run templates without
// keyword emphasis. No runs at all (an empty text) give one empty leaf span.
void append_block_runs(std::string& out, const RunTags& tags, Runs runs);

}  // namespace quorvel::engine::theme::detail
