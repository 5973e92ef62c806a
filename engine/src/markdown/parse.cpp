#include <span>
#include <type_traits>
#include <utility>

#include "markdown/blocks.hpp"
#include "markdown/views.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown {

using detail::DocView;
using detail::Range;
using detail::parse_image_view;
using detail::parse_inline_into;
using detail::split_table_row_into;
using detail::is_separator_row;

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view FENCE = "```";

// Lines end at each line feed; a carriage return before it is dropped, and a final line
// feed does not open an empty last line.
std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> lines;
    while (!s.empty()) {
        const std::size_t nl = s.find('\n');
        std::string_view line = s.substr(0, nl);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        s.remove_prefix(nl + 1);
    }
    return lines;
}

// Joins the way code and tag lines are gathered: a line feed only once something is there,
// so leading empty lines vanish while later ones stay.
void append_gathered(std::string& out, std::string_view piece) {
    if (!out.empty()) out.push_back('\n');
    out.append(piece);
}

std::string_view strip_double_quotes(std::string_view s) {
    while (s.starts_with('"')) s.remove_prefix(1);
    while (s.ends_with('"')) s.remove_suffix(1);
    return s;
}

// Chinese text and its full-width punctuation: a line break between two of these is no word
// break, so the lines join without the space a line feed would show as.
bool is_wide(char32_t cp) {
    return text::is_cjk(cp) || (cp >= 0x3001 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6);
}

bool starts_wide(std::string_view s) { return !s.empty() && is_wide(text::decode(s, 0).cp); }

bool ends_wide(std::string_view s) {
    // A wide character takes three bytes; anything shorter at the end is not one.
    if (s.size() < 3) return false;
    const text::Char c = text::decode(s, s.size() - 3);
    return c.len == 3 && is_wide(c.cp);
}

// What stands between two lines of running text (paragraph, quote) once they are one text: a
// line feed, or nothing where it would fall between two wide characters.
bool breaks_between(std::string_view before, std::string_view after) {
    return !(ends_wide(before) && starts_wide(after));
}

bool is_table_line(std::string_view t) { return !t.empty() && t.starts_with('|') && t.ends_with('|'); }

class Reader {
public:
    Reader(std::string_view markdown, DocView& doc) : lines_(split_lines(markdown)), doc_(doc) {
        // Blocks are mostly set apart by blank lines, so about half the lines begin one: the
        // blocks are not moved again and again as the list grows.
        doc_.blocks.reserve(lines_.size() / 2 + 1);
    }

    void run() {
        read_front_matter();
        while (i_ < lines_.size()) read_line();
        flush_paragraph();
    }

private:
    void read_front_matter() {
        if (lines_.empty() || text::trim(lines_[0]) != "---") return;
        for (std::size_t k = 1; k < lines_.size(); ++k) {
            if (text::trim(lines_[k]) == "---") {
                i_ = k + 1;
                return;
            }
            const std::string_view s = text::trim_start(lines_[k]);
            if (s.starts_with("title:")) doc_.title = strip_double_quotes(text::trim(s.substr(6)));
        }
        // Unclosed: everything is body again, but a title found on the way stays.
        i_ = 0;
    }

    void read_line() {
        const std::string_view line = lines_[i_];
        const std::string_view t = text::trim(line);

        if (t.empty()) {
            flush_paragraph();
            ++i_;
        } else if (t == TAGS_START) {
            flush_paragraph();
            read_tags();
        } else if (t.starts_with("<!--") && t.ends_with("-->")) {
            flush_paragraph();
            ++i_;
        } else if (t.starts_with("# ") && !doc_.title) {
            flush_paragraph();
            doc_.title = text::trim(t.substr(2));
            ++i_;
        } else if (t.starts_with("## ") || t.starts_with("### ")) {
            flush_paragraph();
            const std::uint8_t level = t.starts_with("###") ? 3 : 2;
            push(DocView::Heading{text::trim(t.substr(level + 1u)), level});
            ++i_;
        } else if (t == "---" || t == "***" || t == "___") {
            flush_paragraph();
            push(DocView::Rule{});
            ++i_;
        } else if (t.starts_with(FENCE)) {
            flush_paragraph();
            read_code(t);
        } else if (t.starts_with('>')) {
            flush_paragraph();
            read_quote();
        } else if (t.starts_with("![")) {
            flush_paragraph();
            if (auto image = parse_image_view(t)) push(*image);
            ++i_;
        } else if (is_list_item(t)) {
            flush_paragraph();
            read_list(t);
        } else if (is_table_line(t) && t.find('|', 1) != std::string_view::npos) {
            flush_paragraph();
            read_table();
        } else {
            paragraph_.push_back(text::trim_end(line));
            ++i_;
        }
    }

    // The runs of `text` added to the document's list, as the stretch they take there.
    Range add_runs(std::string_view text) {
        const auto begin = static_cast<std::uint32_t>(doc_.runs.size());
        parse_inline_into(text, doc_.store, doc_.runs);
        return {begin, static_cast<std::uint32_t>(doc_.runs.size() - begin)};
    }

    void read_tags() {
        scratch_.clear();
        for (++i_; i_ < lines_.size(); ++i_) {
            const std::string_view t = text::trim(lines_[i_]);
            if (t == TAGS_END) {
                ++i_;
                break;
            }
            if (!t.empty()) append_gathered(scratch_, t);
        }
        if (!scratch_.empty()) push(DocView::Tags{add_runs(doc_.store.keep(scratch_))});
    }

    void read_code(std::string_view opening) {
        const std::string_view lang = text::trim(opening.substr(FENCE.size()));
        scratch_.clear();
        for (++i_; i_ < lines_.size(); ++i_) {
            if (text::trim(lines_[i_]) == FENCE) {
                ++i_;
                break;
            }
            append_gathered(scratch_, lines_[i_]);
        }
        push(DocView::Code{lang, doc_.store.keep(scratch_)});
    }

    void read_quote() {
        scratch_.clear();
        for (; i_ < lines_.size(); ++i_) {
            std::string_view t = text::trim(lines_[i_]);
            if (!t.starts_with('>')) break;
            t.remove_prefix(1);
            if (t.starts_with(' ')) t.remove_prefix(1);
            // Joined as a paragraph's lines are; leading empty lines still vanish, later ones stay.
            if (!scratch_.empty() && breaks_between(scratch_, t)) scratch_.push_back('\n');
            scratch_.append(t);
        }
        const std::string_view quote = doc_.store.keep(text::trim(scratch_));
        if (intro_made_) {
            push(DocView::Quote{quote});
        } else {
            push(DocView::Intro{quote});
            intro_made_ = true;
        }
    }

    void read_list(std::string_view first) {
        DocView::List list{{static_cast<std::uint32_t>(doc_.texts.size()), 0}, first[0] >= '0' && first[0] <= '9'};
        for (; i_ < lines_.size(); ++i_) {
            const std::string_view t = text::trim(lines_[i_]);
            if (!is_list_item(t)) break;
            const bool bullet = t.starts_with("- ") || t.starts_with("* ") || t.starts_with("+ ");
            doc_.texts.push_back(t.substr(bullet ? 2 : 3));
        }
        list.items.count = static_cast<std::uint32_t>(doc_.texts.size() - list.items.begin);
        push(list);
    }

    void read_table() {
        // Rows go straight into the shared lists; a separator row is taken back out at once.
        const auto first_row = static_cast<std::uint32_t>(doc_.rows.size());
        for (; i_ < lines_.size(); ++i_) {
            const std::string_view t = text::trim(lines_[i_]);
            if (!is_table_line(t)) break;
            const auto begin = static_cast<std::uint32_t>(doc_.texts.size());
            split_table_row_into(t, doc_.texts);
            const Range cells{begin, static_cast<std::uint32_t>(doc_.texts.size() - begin)};
            if (is_separator_row(doc_.texts_of(cells))) doc_.texts.resize(begin);
            else doc_.rows.push_back(cells);
        }
        const auto count = static_cast<std::uint32_t>(doc_.rows.size() - first_row);
        if (count == 0) return;
        // The header stays in the list of rows, unused there: the body rows follow it.
        push(DocView::Table{doc_.rows[first_row], {first_row + 1, count - 1}});
    }

    void flush_paragraph() {
        if (paragraph_.empty()) return;
        scratch_.clear();
        for (std::size_t k = 0; k < paragraph_.size(); ++k) {
            if (k > 0 && breaks_between(paragraph_[k - 1], paragraph_[k])) scratch_.push_back('\n');
            scratch_.append(paragraph_[k]);
        }
        paragraph_.clear();
        const std::string_view t = text::trim(scratch_);
        if (!t.empty()) push(DocView::Paragraph{add_runs(doc_.store.keep(t))});
    }

    template <typename Kind>
    void push(Kind&& kind) {
        doc_.blocks.emplace_back(std::forward<Kind>(kind));
    }

    std::vector<std::string_view> lines_;
    std::size_t i_ = 0;
    DocView& doc_;
    std::vector<std::string_view> paragraph_;
    std::string scratch_;  // the block being joined, before it is kept
    bool intro_made_ = false;
};

std::vector<std::string> owned(std::span<const std::string_view> texts) { return {texts.begin(), texts.end()}; }

}  // namespace

namespace detail {

void read_document(std::string_view markdown, DocView& doc) {
    // A byte-order mark would hide the front matter and a first "# " title line.
    if (markdown.starts_with(BOM)) markdown.remove_prefix(BOM.size());
    // Joined lines take no more room than the lines did: the Markdown's size holds them all,
    // and only runs whose escapes were read and normalised punctuation may need more.
    doc.store = TextStore(markdown.size());
    Reader(markdown, doc).run();
}

}  // namespace detail

Document parse(std::string_view markdown) {
    DocView view;
    detail::read_document(markdown, view);
    Document doc;
    if (view.title) doc.title = std::string(*view.title);
    doc.blocks.reserve(view.blocks.size());
    for (const DocView::Block& block : view.blocks) {
        std::visit(
            [&](const auto& b) {
                using B = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<B, DocView::Intro>) {
                    doc.blocks.push_back(Block{Block::Intro{std::string(b.text)}});
                } else if constexpr (std::is_same_v<B, DocView::Heading>) {
                    doc.blocks.push_back(Block{Block::Heading{std::string(b.text), b.level}});
                } else if constexpr (std::is_same_v<B, DocView::Paragraph>) {
                    doc.blocks.push_back(Block{Block::Paragraph{detail::to_inlines(view.runs_of(b.runs))}});
                } else if constexpr (std::is_same_v<B, DocView::Tags>) {
                    doc.blocks.push_back(Block{Block::Tags{detail::to_inlines(view.runs_of(b.runs))}});
                } else if constexpr (std::is_same_v<B, DocView::Quote>) {
                    doc.blocks.push_back(Block{Block::Quote{std::string(b.text)}});
                } else if constexpr (std::is_same_v<B, DocView::Code>) {
                    doc.blocks.push_back(Block{Block::Code{std::string(b.lang), std::string(b.code)}});
                } else if constexpr (std::is_same_v<B, DocView::Image>) {
                    doc.blocks.push_back(Block{Block::Image{std::string(b.alt), std::string(b.url), b.gif}});
                } else if constexpr (std::is_same_v<B, DocView::List>) {
                    doc.blocks.push_back(Block{Block::List{owned(view.texts_of(b.items)), b.ordered}});
                } else if constexpr (std::is_same_v<B, DocView::Table>) {
                    Block::Table table;
                    table.header = owned(view.texts_of(b.header));
                    for (const Range row : view.rows_of(b.rows)) table.rows.push_back(owned(view.texts_of(row)));
                    doc.blocks.push_back(Block{std::move(table)});
                } else {
                    doc.blocks.push_back(Block{Block::Rule{}});
                }
            },
            block);
    }
    return doc;
}

}  // namespace quorvel::engine::markdown
