#pragma once
// The document as the article pipeline reads it: every text a view, into the Markdown itself
// where the text stands there as it is, or into the document's own store where it had to be
// put together (joined lines, runs whose escapes were read). One article costs a few blocks of
// memory instead of one string per text. The public Document is made from this one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvel/engine/markdown.hpp"

namespace quorvel::engine::markdown::detail {

// Copies of texts, kept in blocks that never move: a view into the store stays valid as long
// as the store does, however much is added after it.
class TextStore {
public:
    TextStore() = default;
    // The first block holds `expected` bytes, so that an article whose texts fit in it costs
    // one allocation.
    explicit TextStore(std::size_t expected) { reserve_block(expected); }

    std::string_view keep(std::string_view s) {
        if (s.empty()) return {};
        if (s.size() > left_) reserve_block(s.size());
        char* at = next_;
        s.copy(at, s.size());
        next_ += s.size();
        left_ -= s.size();
        return {at, s.size()};
    }

private:
    static constexpr std::size_t MIN_BLOCK = 4096;
    // Each new block is at least as large as all before it together, so a store that outgrows
    // its first guess still takes few blocks.
    void reserve_block(std::size_t at_least) {
        std::size_t size = at_least < MIN_BLOCK ? MIN_BLOCK : at_least;
        if (size < reserved_) size = reserved_;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        reserved_ += size;
        next_ = blocks_.back().get();
        left_ = size;
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t reserved_ = 0;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// One inline run of a paragraph or tag line, without its delimiters.
struct Run {
    Inline::Kind kind = Inline::Text;
    std::string_view text;
};

// A stretch of one of the document's shared lists.
struct Range {
    std::uint32_t begin = 0;
    std::uint32_t count = 0;
};

struct DocView {
    struct Intro {
        std::string_view text;
    };
    struct Heading {
        std::string_view text;
        std::uint8_t level = 2;
    };
    struct Paragraph {
        Range runs;
    };
    struct Tags {
        Range runs;
    };
    struct Quote {
        std::string_view text;
    };
    struct Code {
        std::string_view lang;
        std::string_view code;
    };
    struct Image {
        std::string_view alt;
        std::string_view url;
        bool gif = false;
    };
    struct List {
        Range items;
        bool ordered = false;
    };  // into texts
    struct Table {
        Range header;
        Range rows;
    };  // into texts, and into rows
    struct Rule {};
    using Block = std::variant<Intro, Heading, Paragraph, Tags, Quote, Code, Image, List, Table, Rule>;

    std::vector<Block> blocks;
    std::optional<std::string_view> title;
    std::vector<Run> runs;                // of paragraphs and tag lines
    std::vector<std::string_view> texts;  // list items and table cells
    std::vector<Range> rows;              // table rows, each a stretch of texts
    TextStore store;

    std::span<const Run> runs_of(Range r) const { return {runs.data() + r.begin, r.count}; }
    std::span<const std::string_view> texts_of(Range r) const { return {texts.data() + r.begin, r.count}; }
    std::span<const Range> rows_of(Range r) const { return {rows.data() + r.begin, r.count}; }
};

// Reads the Markdown into views. The document points into `markdown`, which must outlive it.
void read_document(std::string_view markdown, DocView& doc);

// Appends the inline runs of `text` to `runs`. Runs point into `text` or, when an escape was
// read, into `store`.
void parse_inline_into(std::string_view text, TextStore& store, std::vector<Run>& runs);

// Appends the trimmed cells of a table row to `cells`, as views into `line`.
void split_table_row_into(std::string_view line, std::vector<std::string_view>& cells);

// A table row whose every cell holds only "-", ":" and spaces (empty cells included).
bool is_separator_row(std::span<const std::string_view> cells);

// Reads a trimmed line that begins with "![", as views into it. Nothing when it has no "](".
std::optional<DocView::Image> parse_image_view(std::string_view line);

// The runs as owned texts.
std::vector<Inline> to_inlines(std::span<const Run> runs);
// Views of the owned runs.
std::vector<Run> to_runs(const std::vector<Inline>& runs);

}  // namespace quorvel::engine::markdown::detail
