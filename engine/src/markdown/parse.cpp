#include "markdown/blocks.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown {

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

// Joins the way code and quote lines are gathered: a line feed only once something is there,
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

bool is_table_line(std::string_view t) {
    return !t.empty() && t.starts_with('|') && t.ends_with('|');
}

class Reader {
public:
    explicit Reader(std::string_view markdown) : lines_(split_lines(markdown)) {
        // Blocks are mostly set apart by blank lines, so about half the lines begin one: the
        // blocks are not moved again and again as the list grows.
        doc_.blocks.reserve(lines_.size() / 2 + 1);
    }

    Document run() {
        read_front_matter();
        while (i_ < lines_.size()) read_line();
        flush_paragraph();
        return std::move(doc_);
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
            if (s.starts_with("title:"))
                doc_.title = std::string(strip_double_quotes(text::trim(s.substr(6))));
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
            doc_.title = std::string(text::trim(t.substr(2)));
            ++i_;
        } else if (t.starts_with("## ") || t.starts_with("### ")) {
            flush_paragraph();
            const std::uint8_t level = t.starts_with("###") ? 3 : 2;
            push(Block::Heading{std::string(text::trim(t.substr(level + 1u))), level});
            ++i_;
        } else if (t == "---" || t == "***" || t == "___") {
            flush_paragraph();
            push(Block::Rule{});
            ++i_;
        } else if (t.starts_with(FENCE)) {
            flush_paragraph();
            read_code(t);
        } else if (t.starts_with('>')) {
            flush_paragraph();
            read_quote();
        } else if (t.starts_with("![")) {
            flush_paragraph();
            if (auto image = detail::parse_image_line(t)) push(std::move(*image));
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

    void read_tags() {
        std::string joined;
        for (++i_; i_ < lines_.size(); ++i_) {
            const std::string_view t = text::trim(lines_[i_]);
            if (t == TAGS_END) {
                ++i_;
                break;
            }
            if (!t.empty()) append_gathered(joined, t);
        }
        if (!joined.empty()) push(Block::Tags{parse_inline(joined)});
    }

    void read_code(std::string_view opening) {
        Block::Code code{std::string(text::trim(opening.substr(FENCE.size()))), {}};
        for (++i_; i_ < lines_.size(); ++i_) {
            if (text::trim(lines_[i_]) == FENCE) {
                ++i_;
                break;
            }
            append_gathered(code.code, lines_[i_]);
        }
        push(std::move(code));
    }

    void read_quote() {
        std::string joined;
        for (; i_ < lines_.size(); ++i_) {
            std::string_view t = text::trim(lines_[i_]);
            if (!t.starts_with('>')) break;
            t.remove_prefix(1);
            if (t.starts_with(' ')) t.remove_prefix(1);
            append_gathered(joined, t);
        }
        std::string quote(text::trim(joined));
        if (intro_made_) {
            push(Block::Quote{std::move(quote)});
        } else {
            push(Block::Intro{std::move(quote)});
            intro_made_ = true;
        }
    }

    void read_list(std::string_view first) {
        Block::List list{{}, first[0] >= '0' && first[0] <= '9'};
        for (; i_ < lines_.size(); ++i_) {
            const std::string_view t = text::trim(lines_[i_]);
            if (!is_list_item(t)) break;
            const bool bullet = t.starts_with("- ") || t.starts_with("* ") || t.starts_with("+ ");
            list.items.emplace_back(t.substr(bullet ? 2 : 3));
        }
        push(std::move(list));
    }

    void read_table() {
        std::vector<std::vector<std::string>> rows;
        for (; i_ < lines_.size(); ++i_) {
            const std::string_view t = text::trim(lines_[i_]);
            if (!is_table_line(t)) break;
            std::vector<std::string> cells = split_table_row(t);
            if (!detail::is_separator_row(cells)) rows.push_back(std::move(cells));
        }
        if (rows.empty()) return;
        Block::Table table;
        table.header = std::move(rows.front());
        table.rows.assign(std::make_move_iterator(rows.begin() + 1),
                          std::make_move_iterator(rows.end()));
        push(std::move(table));
    }

    void flush_paragraph() {
        if (paragraph_.empty()) return;
        std::string joined;
        std::size_t size = paragraph_.size();
        for (const std::string_view line : paragraph_) size += line.size();
        joined.reserve(size);
        for (std::size_t k = 0; k < paragraph_.size(); ++k) {
            if (k > 0 && !(ends_wide(paragraph_[k - 1]) && starts_wide(paragraph_[k]))) joined.push_back('\n');
            joined.append(paragraph_[k]);
        }
        paragraph_.clear();
        const std::string_view t = text::trim(joined);
        if (!t.empty()) push(Block::Paragraph{parse_inline(t)});
    }

    template <typename Kind>
    void push(Kind&& kind) {
        doc_.blocks.push_back(Block{std::forward<Kind>(kind)});
    }

    std::vector<std::string_view> lines_;
    std::size_t i_ = 0;
    Document doc_;
    std::vector<std::string_view> paragraph_;
    bool intro_made_ = false;
};

}  // namespace

Document parse(std::string_view markdown) {
    // A byte-order mark would hide the front matter and a first "# " title line.
    if (markdown.starts_with(BOM)) markdown.remove_prefix(BOM.size());
    return Reader(markdown).run();
}

}  // namespace quorvel::engine::markdown
