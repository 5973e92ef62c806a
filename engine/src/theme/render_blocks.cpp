// Intro and quote boxes, lists, tables, code cards, image cards, the contents box and the
// sign-off.
#include <string>
#include <vector>

#include "quorvel/engine/theme.hpp"
#include "theme/markup.hpp"

namespace quorvel::engine::theme {
namespace {

using detail::fill;
using detail::Runs;
using detail::leaf;
using detail::num;
using markdown::Inline;

using detail::append_escaped;
using detail::fill_until;
using detail::RunTags;
using detail::InlineReader;
using detail::Texts;

// A list item or table cell in the paragraph's run templates.
void append_block_text(std::string& out, const detail::RunTags& tags, std::string_view text, InlineReader& reader) {
    // The runs that read() answers live in the reader's own vector, which the next read clears.
    // They have to be written out before another text is read, so reading and appending stay
    // together in one call.
    detail::append_block_runs(out, tags, reader.read(text));
}

// Copies no text: the views point into the strings of `texts`, which must outlive them. The
// callers pass the result as a temporary, which lasts until the call it is an argument of has
// returned.
std::vector<std::string_view> views(const std::vector<std::string>& texts) { return {texts.begin(), texts.end()}; }

// Escaped here because fill and fill_until insert their arguments as given, so callers put the
// result straight into a style attribute.
std::string box_background(const Theme& t) { return t.minimal ? std::string("transparent") : escape_html(t.light_bg); }

std::string_view box_border_width(const Theme& t) { return t.minimal ? "3px" : "4px"; }

// A list item: its element and its marker's span, the marker, the span's end, the item's
// text and the element's end.
constexpr std::string_view LIST_ITEM_OPEN =
    R"(<p style="margin:0 0 10px;font-size:{}px;line-height:1.9;color:{};padding-left:18px;text-indent:-18px;"><span style="color:{};font-weight:700;">)";
// Closes the span that LIST_ITEM_OPEN leaves open behind its last placeholder. The marker must be
// written before this, or it loses the accent colour and weight.
constexpr std::string_view LIST_ITEM_AFTER_MARKER = "</span>";
constexpr std::string_view LIST_ITEM_END = "</p>";
// Table cells of the head and of the body: the span, the cell's text and the span's end.
constexpr std::string_view HEAD_CELL_OPEN =
    R"(<span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:{};padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;">)";
constexpr std::string_view BODY_CELL_OPEN =
    R"(<span style="display:inline-block;min-width:90px;color:{};background:{};padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;">)";
constexpr std::string_view CELL_END = "</span>";

// Box paints box_background behind a left rule of box_border_width. The other two set a
// transparent background and fixed rule widths, so a theme's `minimal` flag does not change them.
enum class QuoteLayout { Box, CentredTopRule, LeftRule };

// An index not listed here falls back to Box, so a new style gets a working quote without an
// entry.
QuoteLayout quote_layout(std::uint8_t style_index) {
    switch (style_index) {
        case 7:
        case 13: return QuoteLayout::CentredTopRule;
        case 9:
        case 15: return QuoteLayout::LeftRule;
        default: return QuoteLayout::Box;
    }
}

// The leaf run of one code line. HTML collapses runs of spaces and drops leading ones, and
// the WeChat editor keeps no white-space:pre, so indentation would vanish. The rule: a
// space that begins the line or follows a space or tab becomes &nbsp;, and every tab becomes
// four &nbsp;. A lone space between words stays a plain space so long lines can still wrap.
// An empty line holds one &nbsp;: an empty paragraph has no height, and the blank line would
// vanish.
void append_code_line_leaf(std::string& out, std::string_view line) {
    if (line.empty()) {
        out += R"(<span leaf="">&nbsp;</span>)";
        return;
    }
    // Example: a tab, then "x", two spaces and "y" gives four &nbsp;, "x", a plain space, one
    // &nbsp; and "y". The first space follows a letter and stays plain, the second follows a
    // blank.
    out += R"(<span leaf="">)";
    bool after_blank = true;  // the start of the line counts as following a blank
    // Start of the text not yet written. Each blank flushes what lies between `from` and itself,
    // then moves `from` past itself, so words go out in whole stretches and the entities written
    // here are not escaped a second time.
    std::size_t from = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != ' ' && c != '\t') {
            after_blank = false;
            continue;
        }
        detail::append_escaped(out, line.substr(from, i - from));
        if (c == '\t') out += "&nbsp;&nbsp;&nbsp;&nbsp;";
        else out += after_blank ? "&nbsp;" : " ";
        after_blank = true;
        from = i + 1;
    }
    // The stretch behind the last blank. When the line ends in a blank, `from` equals the line's
    // size, and substr then gives an empty view rather than throwing.
    detail::append_escaped(out, line.substr(from));
    out += "</span>";
}

}  // namespace

std::string Theme::render_intro(std::string_view text) const { return render_intro(markdown::parse_inline(text)); }

std::string Theme::render_intro(const std::vector<Inline>& runs) const {
    std::string out;
    detail::append_intro(out, *this, detail::RunTags(*this), markdown::detail::to_runs(runs));
    return out;
}

std::string Theme::render_quote(std::string_view text) const { return render_quote(markdown::parse_inline(text)); }

std::string Theme::render_quote(const std::vector<Inline>& runs) const {
    std::string out;
    detail::append_quote(out, *this, detail::RunTags(*this), markdown::detail::to_runs(runs));
    return out;
}

std::string Theme::render_list(bool ordered, const std::vector<std::string>& items) const {
    std::string out;
    // The reader keeps a reference to this store, so the store must live as long as the reader
    // does.
    markdown::detail::TextStore store;
    InlineReader reader(store);
    detail::append_list(out, *this, detail::RunTags(*this), ordered, views(items), reader);
    return out;
}

std::string Theme::render_table(const std::vector<std::string>& header,
                                const std::vector<std::vector<std::string>>& rows) const {
    std::string out;
    markdown::detail::TextStore store;
    InlineReader reader(store);
    const detail::RunTags tags(*this);
    // The head leaves the table's section open and answers its closing text. The rows have to be
    // appended before `end` is written, or they would land outside the section. With no rows the
    // section holds the head alone.
    const std::string_view end = detail::append_table_head(out, *this, tags, views(header), reader);
    for (const auto& row : rows) detail::append_table_row(out, *this, tags, views(row), reader);
    out += end;
    return out;
}

std::string Theme::render_code(std::string_view lang, std::string_view code) const {
    std::string out;
    detail::append_code(out, lang, code);
    return out;
}

std::string Theme::render_image(std::string_view alt, std::string_view url, bool gif) const {
    std::string out;
    detail::append_image(out, *this, alt, url, gif);
    return out;
}

std::string Theme::render_toc(const std::vector<std::string>& headings) const {
    std::string out;
    detail::append_toc(out, *this, views(headings));
    return out;
}

std::string Theme::render_signoff(std::string_view author, std::string_view bio) const {
    // Only a zero-length text is missing: the author's own spacing is theirs to keep.
    std::string line = "我是 ";
    line += author.empty() ? std::string_view("{作者名}") : author;
    line += "，";
    line += bio.empty() ? std::string_view("{一句话简介}") : bio;

    // Built first as finished markup, because the outer fill inserts it unescaped. The middle
    // phrase is escaped but not passed through leaf(), as its coloured span already carries the
    // leaf attribute.
    std::string invitation;
    fill(invitation, R"({}<span leaf="" style="color:{};font-weight:700;">{}</span>{})",
         {leaf("如果你觉得今天这篇有收获，欢迎"), escape_html(primary), escape_html("点赞、在看、转发"),
          leaf("三连，我们下篇见")});

    std::string out;
    fill(
        out,
        R"(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid {};"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:{};line-height:1.8;">{}</p><p style="margin:0;font-size:13px;color:{};line-height:1.8;">{}</p></section>)",
        {escape_html(rule_color), escape_html(title_color), leaf(line), escape_html(body_color), invitation});
    return out;
}

namespace detail {

void append_toc(std::string& out, const Theme& t, Texts headings) {
    const std::string accent = escape_html(t.primary);
    const std::string ink = escape_html(t.body_color);
    std::string items;
    // The box lists at most the first three headings: five headings give three entries, two give
    // two. With none, the box still appears with its label alone.
    const std::size_t shown = headings.size() < 3 ? headings.size() : 3;
    for (std::size_t i = 0; i < shown; ++i)
        fill(
            items,
            R"(<p style="margin:0 0 8px;font-size:14px;color:{};line-height:1.8;"><span style="color:{};font-weight:700;margin-right:8px;">·</span>{}</p>)",
            {ink, accent, leaf(headings[i])});
    fill(
        out,
        R"(<section style="margin:0 0 28px;background:{};border-radius:12px;padding:18px 22px;"><p style="margin:0 0 12px;font-size:13px;font-weight:800;color:{};letter-spacing:2px;">{}</p>{}</section>)",
        {escape_html(t.light_bg), accent, leaf("目录 / 导读"), items});
}

void append_intro(std::string& out, const Theme& t, const RunTags& tags, Runs runs) {
    // Five placeholders and four arguments: fill_until stops at the fifth, inside the paragraph,
    // so the runs can be appended directly to `out`. `rest` is a view into the string literal, so
    // it stays valid after the temporary argument strings are gone.
    const std::string_view rest = fill_until(
        out,
        R"(<section style="margin:0 0 28px;background:{};border-left:{} solid {};border-radius:0 10px 10px 0;padding:18px 22px;"><p style="margin:0;font-size:16px;font-weight:700;color:{};line-height:1.9;">{}</p></section>)",
        {box_background(t), box_border_width(t), escape_html(t.primary), escape_html(t.dark_text)});
    append_block_runs(out, tags, runs);
    out += rest;
}

void append_quote(std::string& out, const Theme& t, const RunTags& tags, Runs runs) {
    const std::string accent = escape_html(t.primary);
    const std::string size = num(t.quote_font_size);
    const std::string ink = escape_html(t.dark_text);
    std::string_view rest;
    // Each template has exactly one placeholder more than its arguments, the last one being where
    // the runs belong. A template changed here must keep that count, or the runs end up in the
    // wrong place. The cases share the code below the switch, which writes the runs and then the
    // closing tags.
    switch (quote_layout(t.style_index)) {
        case QuoteLayout::CentredTopRule:
            rest = fill_until(
                out,
                R"(<section style="margin:28px 0;padding:22px 18px 16px;border-top:3px solid {};background:transparent;text-align:center;"><p style="margin:0;font-size:{}px;font-weight:800;color:{};line-height:1.6;">{}</p></section>)",
                {accent, size, ink});
            break;
        case QuoteLayout::LeftRule:
            rest = fill_until(
                out,
                R"(<section style="margin:30px 0;padding:0 0 0 18px;border-left:2px solid {};background:transparent;"><p style="margin:0;font-size:{}px;font-weight:700;color:{};line-height:1.6;">{}</p></section>)",
                {accent, size, ink});
            break;
        case QuoteLayout::Box:
            rest = fill_until(
                out,
                R"(<section style="margin:0 0 24px;background:{};border-left:{} solid {};border-radius:0 10px 10px 0;padding:16px 20px;"><p style="margin:0;font-size:{}px;font-weight:800;color:{};line-height:1.8;">{}</p></section>)",
                {box_background(t), box_border_width(t), accent, size, ink});
            break;
    }
    append_block_runs(out, tags, runs);
    out += rest;
}

void append_list(std::string& out, const Theme&, const RunTags& tags, bool ordered, Texts items, InlineReader& reader) {
    // With no arguments, fill_until writes everything before the first "{}" and answers what
    // follows it. The section is therefore open while the items are appended, and an empty list
    // gives an empty section.
    const std::string_view end = fill_until(out, R"(<section style="margin:0 0 8px;">{}</section>)", {});
    std::size_t n = 0;
    std::string marker;
    for (const std::string_view item : items) {
        ++n;
        // Numbering is the engine's own; the source's numbers are not kept.
        if (ordered) {
            marker = std::to_string(n);
            marker += ". ";
        } else {
            marker = "\u2022 ";
        }
        // This prebuilt opener ends inside the marker's span, so the order of the next lines is
        // fixed: marker, end of span, item text, end of paragraph. The opener's padding of 18px
        // and indent of -18px make the marker hang left of wrapped lines.
        out += tags.list_item;
        append_escaped(out, marker);
        out += LIST_ITEM_AFTER_MARKER;
        append_block_text(out, tags, item, reader);
        out += LIST_ITEM_END;
    }
    out += end;
}

std::string_view append_table_head(std::string& out, const Theme&, const RunTags& tags, Texts header,
                                   InlineReader& reader) {
    // The template has two places to fill: the head cells and the rows. This call stops at the
    // first and keeps `</p>{}</section>` for later.
    const std::string_view after_head =
        fill_until(out, R"(<section style="margin:0 0 24px;"><p style="margin:0 0 10px;">{}</p>{}</section>)", {});
    for (const std::string_view cell : header) {
        out += tags.head_cell;
        append_block_text(out, tags, cell, reader);
        out += CELL_END;
    }
    // Writes the `</p>` that ends the head and stops at the second placeholder. What it answers is
    // `</section>`, which the caller must append after the last row.
    return fill_until(out, after_head, {});
}

// Writes as many cells as the row has and does not compare them with the head, so a shorter row
// simply ends earlier. It relies on the section that append_table_head left open.
void append_table_row(std::string& out, const Theme&, const RunTags& tags, Texts cells, InlineReader& reader) {
    const std::string_view row_end = fill_until(out, R"(<p style="margin:0 0 6px;">{}</p>)", {});
    for (const std::string_view cell : cells) {
        out += tags.body_cell;
        append_block_text(out, tags, cell, reader);
        out += CELL_END;
    }
    out += row_end;
}

// fill appends, so the three strings must be empty on entry: a second call on the same tags would
// put two opening tags before each item and cell. The results are copied verbatim for every item
// and cell, which is why the theme values are escaped here.
void fill_block_openers(RunTags& tags, const Theme& t) {
    const std::string accent = escape_html(t.primary);
    fill(tags.list_item, LIST_ITEM_OPEN, {num(t.list_font_size), escape_html(t.body_color), accent});
    fill(tags.head_cell, HEAD_CELL_OPEN, {accent});
    fill(tags.body_cell, BODY_CELL_OPEN, {escape_html(t.body_color), escape_html(t.light_bg)});
}

void append_code(std::string& out, std::string_view lang, std::string_view code) {
    const std::string_view after_label = fill_until(
        out,
        R"(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span>{}</section><section style="padding:11px 14px;">{}</section></section>)",
        {});
    // The label's place stands between the three dots and the end of the title bar. Without a
    // language nothing is written there, and the bar keeps only its dots.
    if (!lang.empty()) {
        const std::string_view rest = fill_until(
            out,
            R"(<span style="margin-left:12px;font-size:12px;color:#64748B;font-family:Consolas,Monaco,monospace;letter-spacing:1px;">{}</span>)",
            {});
        append_leaf(out, lang);
        out += rest;
    }
    // Continues in the same template: closes the title bar, opens the code area and stops where
    // the lines belong. `end` then closes both the area and the card.
    const std::string_view end = fill_until(out, after_label, {});

    std::size_t from = 0;
    // Example: "a\r\n\nb" gives three lines, "a", an empty one and "b". A final newline adds no
    // line of its own, because `from` then equals the size and the loop ends. Empty code gives a
    // card without lines.
    while (from < code.size()) {
        std::size_t line_end = code.find('\n', from);
        const std::size_t next = line_end == std::string_view::npos ? code.size() : line_end + 1;
        if (line_end == std::string_view::npos) line_end = code.size();
        else if (line_end > from && code[line_end - 1] == '\r') --line_end;
        const std::string_view rest = fill_until(
            out,
            R"(<p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;">{}</p>)",
            {});
        append_code_line_leaf(out, code.substr(from, line_end - from));
        out += rest;
        from = next;
    }
    out += end;
}

void append_image(std::string& out, const Theme& t, std::string_view alt, std::string_view url, bool gif) {
    const std::string_view rest = fill_until(
        out,
        R"(<section style="background:#FFF;border-radius:12px;padding:6px;border:1px solid #E5E7EB;box-shadow:0 4px 12px -2px rgba(0,0,0,0.08);margin-bottom:8px;"><section style="margin:0;border-radius:8px;overflow:hidden;"><span leaf=""><img src="{}" style="max-width:100%;height:auto;display:block;margin:0 auto;"></span></section></section>)",
        {});
    // The URL stands inside a double-quoted src attribute, so a quote in it has to become &quot;
    // or it would end the attribute early.
    append_escaped(out, url);
    out += rest;
    // A GIF gets its caption paragraph even when `alt` is empty, since the badge has to stand
    // somewhere; the caption span then holds an empty leaf. Other images get a caption only when
    // there is text for it.
    if (gif) {
        fill(
            out,
            R"(<p style="text-align:center;margin:0 0 24px;"><span style="display:inline-block;background:{};color:{};font-size:11px;font-weight:700;padding:1px 8px;border-radius:4px;margin-right:6px;">{}</span><span style="font-size:12px;color:#9CA3AF;">{}</span></p>)",
            {escape_html(t.light_tag), escape_html(t.dark_text), leaf("GIF 动图"), leaf(alt)});
    } else if (!alt.empty()) {
        const std::string_view after =
            fill_until(out, R"(<p style="font-size:12px;color:#9CA3AF;text-align:center;margin:0 0 24px;">{}</p>)", {});
        append_leaf(out, alt);
        out += after;
    }
}

}  // namespace detail

}  // namespace quorvel::engine::theme
