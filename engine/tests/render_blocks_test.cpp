// Intro, quotes, lists, tables, code cards, image cards, contents and sign-off: golden
// markup, the layout each style_index picks, and escaping of user text and theme values.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/text.hpp"
#include "quorvel/engine/theme.hpp"

namespace {

using quorvel::engine::theme::get_theme;
using quorvel::engine::theme::Theme;

// Checks a theme's block renderers by comparing the HTML they return with literal markup. Most
// tests walk a table of cases: each row holds the input and the full expected string, and the loop
// looks up a theme by id and makes one render call. The rest change fields on a theme first, or
// search the output for a fragment. All of them get themes through this lookup, which hands back a
// copy, so a test may edit its theme without affecting another. An unknown id records a failure
// naming the id and yields a default Theme, so the test carries on to its comparisons.
Theme theme(std::string_view id) {
    auto t = get_theme(id);
    EXPECT_TRUE(t) << id;
    return t ? *t : Theme{};
}

// Shared by the intro and quote tables, since both renderers take a single text. The theme member
// is a theme id, not a Theme; the lookup happens in the loop. It may be a view because the rows
// fill it from string literals, which outlive the table.
struct TextCase {
    std::string_view theme;
    std::string text;
    std::string want;
};

// The first row follows inline marks through the renderer: the text splits into three leaf spans,
// plain, bold and plain. The asterisks disappear, the bold part takes the same colour as the
// border, and the tail comes out as " &amp; &lt;b&gt;". Empty text still gives the whole box with
// one empty leaf span, not an empty string.
TEST(RenderIntro, GoldenPlainAndMinimal) {
    const std::vector<TextCase> cases = {
        // tinted box, 4px border
        {"wexa-green", "引言 **粗体** & <b>",
         R"html(<section style="margin:0 0 28px;background:#ECFDF5;border-left:4px solid #059669;border-radius:0 10px 10px 0;padding:18px 22px;"><p style="margin:0;font-size:16px;font-weight:700;color:#065F46;line-height:1.9;"><span leaf="">引言 </span><span leaf="" style="color:#059669;font-weight:700;">粗体</span><span leaf=""> &amp; &lt;b&gt;</span></p></section>)html"},
        // minimal: transparent, 3px
        {"graphite-minimal", "引言",
         R"html(<section style="margin:0 0 28px;background:transparent;border-left:3px solid #52525B;border-radius:0 10px 10px 0;padding:18px 22px;"><p style="margin:0;font-size:16px;font-weight:700;color:#404040;line-height:1.9;"><span leaf="">引言</span></p></section>)html"},
        // minimal imagery theme, empty text
        {"zuvi-ink-line", "",
         R"html(<section style="margin:0 0 28px;background:transparent;border-left:3px solid #000000;border-radius:0 10px 10px 0;padding:18px 22px;"><p style="margin:0;font-size:16px;font-weight:700;color:#111111;line-height:1.9;"><span leaf=""></span></p></section>)html"},
        // style 13 still uses the box: only quotes change layout
        {"zuvi-cinnabar", "引言",
         R"html(<section style="margin:0 0 28px;background:#FFF7F4;border-left:4px solid #C91010;border-radius:0 10px 10px 0;padding:18px 22px;"><p style="margin:0;font-size:16px;font-weight:700;color:#1A1A1A;line-height:1.9;"><span leaf="">引言</span></p></section>)html"},
    };
    // The comparison covers the whole string, so a changed space or a reordered style property
    // fails too. EXPECT rather than ASSERT lets the later rows run after a mismatch, and the
    // streamed id tells which row it was.
    for (const auto& c : cases) EXPECT_EQ(theme(c.theme).render_intro(c.text), c.want) << c.theme;
}

// Layout fixes more than the border. The box uses weight 800 and line height 1.8, the top rule 800
// and 1.6, the left rule 700 and 1.6. Font size does not follow the layout: the two left-rule rows
// expect 19px and 18px, and the box rows 16px and 18px, so size has to come from the theme.
TEST(RenderQuote, GoldenPerLayout) {
    // The quote box looks like the intro box but is not the same markup: margin 24px against 28px,
    // padding 16px 20px against 18px 22px, weight 800 against 700. Merging the two would break one
    // of the tables. The first row also covers the highlight mark, whose gradient starts at 60% so
    // that the colour fills only the lower part of the line.
    const std::vector<TextCase> cases = {
        // box, style 0
        {"wexa-green", "引用 ==标记== & \"q\"",
         R"html(<section style="margin:0 0 24px;background:#ECFDF5;border-left:4px solid #059669;border-radius:0 10px 10px 0;padding:16px 20px;"><p style="margin:0;font-size:16px;font-weight:800;color:#065F46;line-height:1.8;"><span leaf="">引用 </span><span leaf="" style="background:linear-gradient(transparent 60%, #A7F3D0 60%);font-weight:600;">标记</span><span leaf=""> &amp; &quot;q&quot;</span></p></section>)html"},
        // box, minimal (style 4): transparent, 3px
        {"zuvi-ink-line", "引用",
         R"html(<section style="margin:0 0 24px;background:transparent;border-left:3px solid #000000;border-radius:0 10px 10px 0;padding:16px 20px;"><p style="margin:0;font-size:18px;font-weight:800;color:#111111;line-height:1.8;"><span leaf="">引用</span></p></section>)html"},
        // centred top rule, style 13
        {"zuvi-cinnabar", "引用",
         R"html(<section style="margin:28px 0;padding:22px 18px 16px;border-top:3px solid #C91010;background:transparent;text-align:center;"><p style="margin:0;font-size:18px;font-weight:800;color:#1A1A1A;line-height:1.6;"><span leaf="">引用</span></p></section>)html"},
        // centred top rule, style 7
        {"zuvi-red-annotation", "引用",
         R"html(<section style="margin:28px 0;padding:22px 18px 16px;border-top:3px solid #E3120B;background:transparent;text-align:center;"><p style="margin:0;font-size:18px;font-weight:800;color:#111111;line-height:1.6;"><span leaf="">引用</span></p></section>)html"},
        // left rule, style 9
        {"zuvi-plain-paper", "引用",
         R"html(<section style="margin:30px 0;padding:0 0 0 18px;border-left:2px solid #111111;background:transparent;"><p style="margin:0;font-size:19px;font-weight:700;color:#111111;line-height:1.6;"><span leaf="">引用</span></p></section>)html"},
        // left rule, style 15
        {"zuvi-bamboo-slip", "",
         R"html(<section style="margin:30px 0;padding:0 0 0 18px;border-left:2px solid #756044;background:transparent;"><p style="margin:0;font-size:18px;font-weight:700;color:#332B21;line-height:1.6;"><span leaf=""></span></p></section>)html"},
        // box, style 10
        {"zuvi-fluorite", "引用",
         R"html(<section style="margin:0 0 24px;background:#151515;border-left:4px solid #B7FF3C;border-radius:0 10px 10px 0;padding:16px 20px;"><p style="margin:0;font-size:18px;font-weight:800;color:#F6FFE5;line-height:1.8;"><span leaf="">引用</span></p></section>)html"},
    };
    for (const auto& c : cases) EXPECT_EQ(theme(c.theme).render_quote(c.text), c.want) << c.theme;
}

// Opening markup of the three quote layouts. Each stops right before the first theme colour, so
// the prefix holds for whichever colours a theme has. They already differ in the margin (0 0 24px,
// 28px 0, 30px 0), so no output can start with two of them.
constexpr std::string_view QUOTE_BOX = R"(<section style="margin:0 0 24px;background:)";
constexpr std::string_view QUOTE_TOP = R"(<section style="margin:28px 0;padding:22px 18px 16px;border-top:3px solid )";
constexpr std::string_view QUOTE_LEFT = R"(<section style="margin:30px 0;padding:0 0 0 18px;border-left:2px solid )";

// Runs through every value a uint8_t can hold, not just those in the golden table, to pin down
// that an index without a layout of its own falls back to the box instead of giving nothing.
TEST(RenderQuote, LayoutFollowsStyleIndex) {
    // The counter is an int on purpose: a uint8_t would wrap from 255 to 0, the condition would
    // stay true and the loop would not end.
    for (int i = 0; i <= 255; ++i) {
        // A fresh copy each time, in which only style_index changes. Colours and the minimal flag
        // stay those of wexa-green, so a different layout can come only from the index.
        Theme t = theme("wexa-green");
        t.style_index = static_cast<std::uint8_t>(i);
        // The expected mapping, written out apart from the renderer: 7 and 13 give the top rule, 9
        // and 15 the left rule, the rest the box. For example 14, between two special values, must
        // still give the box. A new quote layout needs its index added here as well as a golden
        // row above.
        const std::string_view want = (i == 7 || i == 13) ? QUOTE_TOP : (i == 9 || i == 15) ? QUOTE_LEFT : QUOTE_BOX;
        EXPECT_TRUE(t.render_quote("q").starts_with(want)) << i;
    }
}

// In the golden table the transparent box appears together with style 4, which leaves open which
// of the two causes it. Here style_index stays as it is and only the flag changes, so the look
// must follow the flag.
TEST(RenderQuote, MinimalDecidesTheBoxLook) {
    Theme t = theme("wexa-green");
    t.minimal = true;
    const std::string html = t.render_quote("q");
    // Minimal replaces the background with transparent and narrows the border from 4px to 3px, but
    // the border keeps the theme colour #059669. The searched fragment spans both properties, so
    // they must change together.
    EXPECT_NE(html.find("background:transparent;border-left:3px solid #059669;"), std::string::npos) << html;
    // Clearing the flag on the same object must bring the tinted box back, which shows that
    // rendering reads the field at each call and keeps nothing from the previous one.
    t.minimal = false;
    EXPECT_NE(t.render_quote("q").find("background:#ECFDF5;border-left:4px solid #059669;"), std::string::npos);
}

// The what member only labels a failure. The ordered flag chooses between a running number and a
// bullet; items hold the bare text, without a marker.
struct ListCase {
    std::string_view what;
    bool ordered;
    std::vector<std::string> items;
    std::string want;
};

// Items are paragraphs inside a section, not ul, ol or li elements, so the marker is ordinary text
// that the renderer writes itself. The 18px left padding with a text indent of -18px makes a
// hanging indent: the first line starts at the edge with the marker and wrapped lines sit 18px in.
TEST(RenderList, Golden) {
    // The first row's texts say "third item" and "seventh item" yet expect 1. and 2., because the
    // number comes from the position in the vector, counted from one. The ten-item row reaches a
    // two-digit marker, "10. ", which keeps the same 18px indent. An empty item still takes a
    // paragraph with its bullet and an empty leaf span, while an empty list leaves only the outer
    // section.
    const std::vector<ListCase>
        cases =
            {
                {"ordered: numbering is the engine's own",
                 true,
                 {"第三项", "第七项"},
                 R"html(<section style="margin:0 0 8px;"><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">1. </span><span leaf="">第三项</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">2. </span><span leaf="">第七项</span></p></section>)html"},
                {"bullets",
                 false,
                 {"a & b", "**粗** 体", ""},
                 R"html(<section style="margin:0 0 8px;"><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">• </span><span leaf="">a &amp; b</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">• </span><span leaf="" style="color:#059669;font-weight:700;">粗</span><span leaf=""> 体</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">• </span><span leaf=""></span></p></section>)html"},
                {"empty list", false, {}, R"html(<section style="margin:0 0 8px;"></section>)html"},
                {"ordered, ten items", true, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, R"html(<section style="margin:0 0 8px;"><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">1. </span><span leaf="">0</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">2. </span><span leaf="">1</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">3. </span><span leaf="">2</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">4. </span><span leaf="">3</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">5. </span><span leaf="">4</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">6. </span><span leaf="">5</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">7. </span><span leaf="">6</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">8. </span><span leaf="">7</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">9. </span><span leaf="">8</span></p><p style="margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;text-indent:-18px;"><span style="color:#059669;font-weight:700;">10. </span><span leaf="">9</span></p></section>)html"},
            };
    // One theme is used for all rows, since the cases differ in their items and not in styling;
    // the label is streamed because the theme id would not tell the rows apart.
    for (const auto& c : cases) EXPECT_EQ(theme("wexa-green").render_list(c.ordered, c.items), c.want) << c.what;
}

// Header and rows are independent: nothing here requires a row to have as many cells as the
// header, and several cases depend on that.
struct TableCase {
    std::string_view what;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::string want;
};

// A table is drawn without table elements: each row is a paragraph and each cell an inline-block
// span at least 90px wide. Columns therefore line up only as far as the cell widths agree. Header
// cells are bold white on the accent colour, with a 10px gap under the row; body rows use 6px.
TEST(RenderTable, Golden) {
    // The header paragraph is written even when there are no header cells, so no header and no
    // rows still gives a section holding one empty paragraph. Row lengths are kept as given: under
    // the two headers a and b, the rows of one, three and zero cells give one, three and zero
    // spans, the last as an empty paragraph.
    const std::vector<TableCase> cases =
        {
            {"header and two rows",
             {"名称", "值 <x>"},
             {{"a", "1"}, {"b & c", "2"}},
             R"html(<section style="margin:0 0 24px;"><p style="margin:0 0 10px;"><span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:#CC785C;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">名称</span></span><span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:#CC785C;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">值 &lt;x&gt;</span></span></p><p style="margin:0 0 6px;"><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">a</span></span><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">1</span></span></p><p style="margin:0 0 6px;"><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">b &amp; c</span></span><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">2</span></span></p></section>)html"},
            {"header only",
             {"a", "b"},
             {},
             R"html(<section style="margin:0 0 24px;"><p style="margin:0 0 10px;"><span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:#CC785C;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">a</span></span><span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:#CC785C;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">b</span></span></p></section>)html"},
            {"empty header",
             {},
             {{"1"}},
             R"html(<section style="margin:0 0 24px;"><p style="margin:0 0 10px;"></p><p style="margin:0 0 6px;"><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">1</span></span></p></section>)html"},
            {"rows are neither padded nor cut",
             {"a", "b"},
             {{"1"}, {"1", "2", "3"}, {}},
             R"html(<section style="margin:0 0 24px;"><p style="margin:0 0 10px;"><span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:#CC785C;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">a</span></span><span style="display:inline-block;min-width:90px;font-weight:800;color:#fff;background:#CC785C;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">b</span></span></p><p style="margin:0 0 6px;"><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">1</span></span></p><p style="margin:0 0 6px;"><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">1</span></span><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">2</span></span><span style="display:inline-block;min-width:90px;color:#3D3D3A;background:#F5F0E8;padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;"><span leaf="">3</span></span></p><p style="margin:0 0 6px;"></p></section>)html"},
            {"nothing at all",
             {},
             {},
             R"html(<section style="margin:0 0 24px;"><p style="margin:0 0 10px;"></p></section>)html"},
        };
    for (const auto& c : cases) EXPECT_EQ(theme("zuvi-clay").render_table(c.header, c.rows), c.want) << c.what;
}

// The rows are filled by position, so the language comes before the code. Both are plain strings,
// and swapping them would still compile.
struct CodeCase {
    std::string_view what;
    std::string lang, code;
    std::string want;
};

// How code is cut into lines: a line feed ends a line, a carriage return right before it is
// dropped, and a final line feed opens no further line. So "a\r\nb\n" gives two paragraphs, "\n"
// gives one that holds &nbsp;, and empty code gives none. The title bar with its three dots is
// present in each case.
TEST(RenderCode, Golden) {
    // The language label is left out only for an empty string; a single space counts as a label
    // and keeps its span. Text that is already an entity is escaped again, &amp; becoming
    // &amp;amp;, so that the reader sees the source as typed. The lone carriage return row uses
    // ordinary literals because a raw string would hold a backslash and an r instead of the
    // control character.
    const std::vector<CodeCase> cases = {
        {"two lines, CRLF and a final line feed", "js", "a\r\nb\n",
         R"html(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span><span style="margin-left:12px;font-size:12px;color:#64748B;font-family:Consolas,Monaco,monospace;letter-spacing:1px;"><span leaf="">js</span></span></section><section style="padding:11px 14px;"><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">a</span></p><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">b</span></p></section></section>)html"},
        {"an empty line inside holds one &nbsp;", "", "a\n\nb",
         R"html(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span></section><section style="padding:11px 14px;"><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">a</span></p><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">&nbsp;</span></p><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">b</span></p></section></section>)html"},
        {"empty code: the body section is empty", "py", "",
         R"html(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span><span style="margin-left:12px;font-size:12px;color:#64748B;font-family:Consolas,Monaco,monospace;letter-spacing:1px;"><span leaf="">py</span></span></section><section style="padding:11px 14px;"></section></section>)html"},
        {"markup in code is escaped", "html", "<div class=\"x\">&amp;</div>",
         R"html(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span><span style="margin-left:12px;font-size:12px;color:#64748B;font-family:Consolas,Monaco,monospace;letter-spacing:1px;"><span leaf="">html</span></span></section><section style="padding:11px 14px;"><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">&lt;div class=&quot;x&quot;&gt;&amp;amp;&lt;/div&gt;</span></p></section></section>)html"},
        {"a language of one space is a label", " ", "x",
         R"html(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span><span style="margin-left:12px;font-size:12px;color:#64748B;font-family:Consolas,Monaco,monospace;letter-spacing:1px;"><span leaf=""> </span></span></section><section style="padding:11px 14px;"><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">x</span></p></section></section>)html"},
        {"a carriage return not before a line feed stays", "", "a\rb",
         "<section style=\"margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px "
         "-8px rgba(15,23,42,0.4);\"><section style=\"display:flex;align-items:center;padding:9px "
         "14px;background:#0F172A;\"><span "
         "style=\"display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;"
         "font-size:0;line-height:0;overflow:hidden;\">.</span><span "
         "style=\"display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;"
         "font-size:0;line-height:0;overflow:hidden;\">.</span><span "
         "style=\"display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-"
         "height:0;overflow:hidden;\">.</span></section><section style=\"padding:11px 14px;\"><p "
         "style=\"margin:0;font-family:'SF "
         "Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;\"><span "
         "leaf=\"\">a\rb</span></p></section></section>"},
        {"only a line feed: one empty line", "", "\n",
         R"html(<section style="margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;box-shadow:0 4px 16px -8px rgba(15,23,42,0.4);"><section style="display:flex;align-items:center;padding:9px 14px;background:#0F172A;"><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FF5F56;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#FFBD2E;margin-right:7px;font-size:0;line-height:0;overflow:hidden;">.</span><span style="display:inline-block;width:10px;height:10px;border-radius:50%;background:#27C93F;font-size:0;line-height:0;overflow:hidden;">.</span></section><section style="padding:11px 14px;"><p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">&nbsp;</span></p></section></section>)html"},
    };
    for (const auto& c : cases) EXPECT_EQ(theme("wexa-green").render_code(c.lang, c.code), c.want) << c.what;
}

// The two themes differ in their colours, as their quote backgrounds #ECFDF5 and #151515 show, so
// equal cards mean that the card's colours are fixed. That is also why the golden table above
// needs only one theme. Giving the card a theme colour would fail here first.
TEST(RenderCode, UsesNoThemeField) {
    EXPECT_EQ(theme("wexa-green").render_code("js", "x"), theme("zuvi-fluorite").render_code("js", "x"));
}

// Indentation and runs of spaces must survive HTML white-space collapsing: a space that begins
// the line or follows a space or tab becomes &nbsp;, a tab becomes four.
TEST(RenderCode, KeepsIndentationVisible) {
    // The leaf member is the exact content expected between the leaf span's tags, after both the
    // white-space replacement and HTML escaping.
    struct Row {
        std::string line, leaf;
    };
    // In "a  b" the first space follows a letter and stays, the second follows a space and becomes
    // &nbsp;. A tab is always four, not a jump to the next tab stop: " \tx" gives one plus four,
    // five in all, and "a\t b" gives four for the tab plus one for the space after it. The row
    // with < and && checks that the inserted &nbsp; is not itself escaped to &amp;nbsp;. An
    // ideographic space (U+3000) is left alone.
    const std::vector<Row> rows = {
        {"x", "x"},
        {"a b", "a b"},
        {"    return 1;", "&nbsp;&nbsp;&nbsp;&nbsp;return 1;"},
        {"\tx", "&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {"\t\tx", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {" \tx", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {"a  b", "a &nbsp;b"},
        {"a   b", "a &nbsp;&nbsp;b"},
        {"a\tb", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
        {"a\t b", "a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b"},
        {"x = 1  # note", "x = 1 &nbsp;# note"},
        {" ", "&nbsp;"},
        {"x ", "x "},
        {"  if (a < b && c) {", "&nbsp;&nbsp;if (a &lt; b &amp;&amp; c) {"},
        {"\u3000中文", "\u3000中文"},
        {"", "&nbsp;"},
    };
    // The start of a code line as it stands in the golden cards above. Changing the paragraph
    // style means changing this string too, or each row here fails whatever its white space.
    const std::string open =
        R"(<p style="margin:0;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;"><span leaf="">)";
    const Theme t = theme("wexa-green");
    for (const auto& r : rows) {
        // The added line feed matters for the empty row: without it the code would be empty and no
        // line would be drawn. For the other rows it only ends the line and adds nothing.
        const std::string html = t.render_code("", r.line + "\n");
        // Opening and closing tags surround the leaf, so the search matches only when the whole
        // line is equal. Looking for the leaf alone would accept extra spaces on either side.
        const std::string want = open + r.leaf + "</span></p>";
        // The line is printed between quote marks, otherwise rows made only of spaces or tabs
        // would be unreadable in the failure message.
        EXPECT_NE(html.find(want), std::string::npos) << '"' << r.line << "\" gives " << html;
    }
}

// The gif flag is passed to the renderer alongside the address, so each row states it explicitly.
struct ImageCase {
    std::string_view what;
    std::string alt, url;
    bool gif;
    std::string want;
};

// The caption depends on two inputs. A still image gets one only when the alternative text is not
// empty; a GIF gets one either way, because its badge has to be shown, and then the text span may
// be empty. Without a caption the output ends at the card. The badge takes its colours from the
// theme: #A7F3D0 and #065F46 are also wexa-green's highlight and quote text colours.
TEST(RenderImage, Golden) {
    // The html delimiter on these raw strings is needed: the last row's markup contains a closing
    // parenthesis followed by a double quote, which would end a plain raw string early. In the
    // first row the & in the address is written as &amp;, which a browser turns back into & before
    // it loads the image.
    const std::vector<ImageCase> cases = {
        {"no caption without alternative text", "", "https://e.x/a.png?x=1&y=2", false,
         R"html(<section style="background:#FFF;border-radius:12px;padding:6px;border:1px solid #E5E7EB;box-shadow:0 4px 12px -2px rgba(0,0,0,0.08);margin-bottom:8px;"><section style="margin:0;border-radius:8px;overflow:hidden;"><span leaf=""><img src="https://e.x/a.png?x=1&amp;y=2" style="max-width:100%;height:auto;display:block;margin:0 auto;"></span></section></section>)html"},
        {"caption", "封面 <1>", "a.png", false,
         R"html(<section style="background:#FFF;border-radius:12px;padding:6px;border:1px solid #E5E7EB;box-shadow:0 4px 12px -2px rgba(0,0,0,0.08);margin-bottom:8px;"><section style="margin:0;border-radius:8px;overflow:hidden;"><span leaf=""><img src="a.png" style="max-width:100%;height:auto;display:block;margin:0 auto;"></span></section></section><p style="font-size:12px;color:#9CA3AF;text-align:center;margin:0 0 24px;"><span leaf="">封面 &lt;1&gt;</span></p>)html"},
        {"GIF with empty alternative text still gets the caption", "", "a.gif", true,
         R"html(<section style="background:#FFF;border-radius:12px;padding:6px;border:1px solid #E5E7EB;box-shadow:0 4px 12px -2px rgba(0,0,0,0.08);margin-bottom:8px;"><section style="margin:0;border-radius:8px;overflow:hidden;"><span leaf=""><img src="a.gif" style="max-width:100%;height:auto;display:block;margin:0 auto;"></span></section></section><p style="text-align:center;margin:0 0 24px;"><span style="display:inline-block;background:#A7F3D0;color:#065F46;font-size:11px;font-weight:700;padding:1px 8px;border-radius:4px;margin-right:6px;"><span leaf="">GIF 动图</span></span><span style="font-size:12px;color:#9CA3AF;"><span leaf=""></span></span></p>)html"},
        {"GIF with text", "动图 & 说明", "data:image/gif;base64,R0lG", true,
         R"html(<section style="background:#FFF;border-radius:12px;padding:6px;border:1px solid #E5E7EB;box-shadow:0 4px 12px -2px rgba(0,0,0,0.08);margin-bottom:8px;"><section style="margin:0;border-radius:8px;overflow:hidden;"><span leaf=""><img src="data:image/gif;base64,R0lG" style="max-width:100%;height:auto;display:block;margin:0 auto;"></span></section></section><p style="text-align:center;margin:0 0 24px;"><span style="display:inline-block;background:#A7F3D0;color:#065F46;font-size:11px;font-weight:700;padding:1px 8px;border-radius:4px;margin-right:6px;"><span leaf="">GIF 动图</span></span><span style="font-size:12px;color:#9CA3AF;"><span leaf="">动图 &amp; 说明</span></span></p>)html"},
        {"a quote in the address stays inside src", "", "x\" onerror=\"alert(1)", false,
         R"html(<section style="background:#FFF;border-radius:12px;padding:6px;border:1px solid #E5E7EB;box-shadow:0 4px 12px -2px rgba(0,0,0,0.08);margin-bottom:8px;"><section style="margin:0;border-radius:8px;overflow:hidden;"><span leaf=""><img src="x&quot; onerror=&quot;alert(1)" style="max-width:100%;height:auto;display:block;margin:0 auto;"></span></section></section>)html"},
    };
    for (const auto& c : cases) EXPECT_EQ(theme("wexa-green").render_image(c.alt, c.url, c.gif), c.want) << c.what;
}

// Only the headings vary; the title line of the block is fixed text that the renderer supplies.
struct TocCase {
    std::string_view what;
    std::vector<std::string> headings;
    std::string want;
};

// The list is cut after three headings, with no sign that more follow: five headings give the
// first three, in order. Fewer are shown as they are, without filling up to three, and with none
// the box still appears with its title.
TEST(RenderToc, Golden) {
    const std::vector<TocCase> cases = {
        {"no headings: the title only",
         {},
         R"html(<section style="margin:0 0 28px;background:#FEF2F2;border-radius:12px;padding:18px 22px;"><p style="margin:0 0 12px;font-size:13px;font-weight:800;color:#DC2626;letter-spacing:2px;"><span leaf="">目录 / 导读</span></p></section>)html"},
        {"five headings: the first three",
         {"一", "二", "三", "四", "五"},
         R"html(<section style="margin:0 0 28px;background:#FEF2F2;border-radius:12px;padding:18px 22px;"><p style="margin:0 0 12px;font-size:13px;font-weight:800;color:#DC2626;letter-spacing:2px;"><span leaf="">目录 / 导读</span></p><p style="margin:0 0 8px;font-size:14px;color:#374151;line-height:1.8;"><span style="color:#DC2626;font-weight:700;margin-right:8px;">·</span><span leaf="">一</span></p><p style="margin:0 0 8px;font-size:14px;color:#374151;line-height:1.8;"><span style="color:#DC2626;font-weight:700;margin-right:8px;">·</span><span leaf="">二</span></p><p style="margin:0 0 8px;font-size:14px;color:#374151;line-height:1.8;"><span style="color:#DC2626;font-weight:700;margin-right:8px;">·</span><span leaf="">三</span></p></section>)html"},
        {"escaped",
         {"<a> & b"},
         R"html(<section style="margin:0 0 28px;background:#FEF2F2;border-radius:12px;padding:18px 22px;"><p style="margin:0 0 12px;font-size:13px;font-weight:800;color:#DC2626;letter-spacing:2px;"><span leaf="">目录 / 导读</span></p><p style="margin:0 0 8px;font-size:14px;color:#374151;line-height:1.8;"><span style="color:#DC2626;font-weight:700;margin-right:8px;">·</span><span leaf="">&lt;a&gt; &amp; b</span></p></section>)html"},
    };
    for (const auto& c : cases) EXPECT_EQ(theme("red-white").render_toc(c.headings), c.want) << c.what;
}

// Has no label of its own, unlike the other case types; the failure message uses the author and
// bio, whose combination is different in each row.
struct SignoffCase {
    std::string author, bio;
    std::string want;
};

// Author and bio are replaced separately, each by its own placeholder in braces when it is empty,
// so all four combinations are listed. The test is for emptiness, not blankness: an author of one
// space is kept, which gives two spaces in a row before the comma. The second paragraph is the
// same in each row, since it takes nothing from the input.
TEST(RenderSignoff, Golden) {
    const std::vector<SignoffCase> cases = {
        {"小明", "写作者",
         R"html(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid #ed7b2f;"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:#1e1f23;line-height:1.8;"><span leaf="">我是 小明，写作者</span></p><p style="margin:0;font-size:13px;color:#3a3a3a;line-height:1.8;"><span leaf="">如果你觉得今天这篇有收获，欢迎</span><span leaf="" style="color:#1e1f23;font-weight:700;">点赞、在看、转发</span><span leaf="">三连，我们下篇见</span></p></section>)html"},
        {"小明", "",
         R"html(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid #ed7b2f;"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:#1e1f23;line-height:1.8;"><span leaf="">我是 小明，{一句话简介}</span></p><p style="margin:0;font-size:13px;color:#3a3a3a;line-height:1.8;"><span leaf="">如果你觉得今天这篇有收获，欢迎</span><span leaf="" style="color:#1e1f23;font-weight:700;">点赞、在看、转发</span><span leaf="">三连，我们下篇见</span></p></section>)html"},
        {"", "写作者",
         R"html(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid #ed7b2f;"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:#1e1f23;line-height:1.8;"><span leaf="">我是 {作者名}，写作者</span></p><p style="margin:0;font-size:13px;color:#3a3a3a;line-height:1.8;"><span leaf="">如果你觉得今天这篇有收获，欢迎</span><span leaf="" style="color:#1e1f23;font-weight:700;">点赞、在看、转发</span><span leaf="">三连，我们下篇见</span></p></section>)html"},
        {"", "",
         R"html(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid #ed7b2f;"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:#1e1f23;line-height:1.8;"><span leaf="">我是 {作者名}，{一句话简介}</span></p><p style="margin:0;font-size:13px;color:#3a3a3a;line-height:1.8;"><span leaf="">如果你觉得今天这篇有收获，欢迎</span><span leaf="" style="color:#1e1f23;font-weight:700;">点赞、在看、转发</span><span leaf="">三连，我们下篇见</span></p></section>)html"},
        {" ", "",
         R"html(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid #ed7b2f;"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:#1e1f23;line-height:1.8;"><span leaf="">我是  ，{一句话简介}</span></p><p style="margin:0;font-size:13px;color:#3a3a3a;line-height:1.8;"><span leaf="">如果你觉得今天这篇有收获，欢迎</span><span leaf="" style="color:#1e1f23;font-weight:700;">点赞、在看、转发</span><span leaf="">三连，我们下篇见</span></p></section>)html"},
        {"<b>A&B</b>", "\"引号\"",
         R"html(<section style="margin:36px 0 0;padding-top:20px;border-top:1px solid #ed7b2f;"><p style="margin:0 0 8px;font-size:14px;font-weight:700;color:#1e1f23;line-height:1.8;"><span leaf="">我是 &lt;b&gt;A&amp;B&lt;/b&gt;，&quot;引号&quot;</span></p><p style="margin:0;font-size:13px;color:#3a3a3a;line-height:1.8;"><span leaf="">如果你觉得今天这篇有收获，欢迎</span><span leaf="" style="color:#1e1f23;font-weight:700;">点赞、在看、转发</span><span leaf="">三连，我们下篇见</span></p></section>)html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(theme("olive-journal").render_signoff(c.author, c.bio), c.want) << c.author << "/" << c.bio;
}

// A page-supplied override can put anything into a theme's text fields. Each must stay inside
// its attribute value.
Theme hostile_theme(std::string_view id, bool minimal) {
    // Starts from a real theme so that style_index, and with it the quote layout, stays that of
    // the given id. Only text fields and the minimal flag are replaced.
    Theme t = theme(id);
    // Built to show an escape at several points: the first double quote would close the attribute,
    // then come an event handler, a script element and an opened tag whose last quote would pair
    // up with the attribute's own closing quote. The x delimiter is needed because the text
    // contains a parenthesis followed by a double quote.
    const std::string evil = R"x(red" onmouseover="x()"><script>alert(1)</script><b x=")x";
    // The same value goes into every field, so a failure does not tell which field leaked; the
    // printed HTML shows the place. A text field added to Theme later is covered only once it is
    // set here as well.
    t.primary = t.light_bg = t.light_tag = t.dark_text = t.title_color = evil;
    t.body_color = t.rule_color = t.underline_css = evil;
    // Both settings are needed for coverage: a minimal box writes transparent in place of the
    // themed background, so that value reaches the box only when the flag is off.
    t.minimal = minimal;
    return t;
}

// Looks for characters that can only be there unescaped. The handler name is searched together
// with its quote because the bare word is expected in correct output, as onmouseover=&quot;. The
// tag search is usable because the renderers write bold text as a styled span and not as a b
// element. These are checks for absence, so a renderer that dropped the value altogether would
// pass them too.
void expect_contained(const std::string& html) {
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_EQ(html.find("onmouseover=\""), std::string::npos) << html;
    EXPECT_EQ(html.find("<b "), std::string::npos) << html;
}

// Each block renderer is called with ordinary text, so whatever breaks the markup here must have
// come from the theme fields and not from the arguments.
TEST(ThemeValues, AreEscapedWhereTheyAreInserted) {
    // One theme per quote layout, each with and without the minimal box.
    for (std::string_view id : {"wexa-green", "zuvi-cinnabar", "zuvi-plain-paper"}) {
        for (bool minimal : {false, true}) {
            // The checks sit in a helper, so a failure would report only the helper's line. The
            // trace adds the theme id and the flag to it. The id is turned into a string first
            // because a string_view cannot be joined to a literal with +.
            SCOPED_TRACE(std::string(id) + (minimal ? " minimal" : ""));
            const Theme t = hostile_theme(id, minimal);
            expect_contained(t.render_intro("引"));
            expect_contained(t.render_quote("引"));
            // Ordered and unordered lists are both called, since the coloured marker is written in
            // each.
            expect_contained(t.render_list(true, {"一"}));
            expect_contained(t.render_list(false, {"一"}));
            expect_contained(t.render_table({"头"}, {{"格"}}));
            // The card takes no theme value at present, as tested above; the call stays useful if
            // it ever does.
            expect_contained(t.render_code("js", "x"));
            // The GIF form is the one with the themed badge; the still image on the next call has
            // a plain caption.
            expect_contained(t.render_image("图", "a.gif", true));
            expect_contained(t.render_image("图", "a.png", false));
            expect_contained(t.render_toc({"节"}));
            expect_contained(t.render_signoff("作者", "简介"));
        }
    }
    // Where the value lands, it lands escaped.
    const std::string html = hostile_theme("wexa-green", false).render_intro("引");
    // Complements the absence checks by proving that the value was inserted and not dropped. The
    // fragment begins at background:, so it is still inside the style attribute, with each quote
    // as &quot; and the angle brackets as &lt; and &gt;. It needs the non-minimal theme, whose box
    // writes the themed background.
    EXPECT_NE(html.find("background:red&quot; onmouseover=&quot;x()&quot;&gt;&lt;script&gt;"), std::string::npos)
        << html;
}

// Cutting text into spans, lines or cells must never split a multi-byte character. This runs every
// default theme with every sample text, so themes added to that list are covered without a change
// here.
TEST(RenderBlocks, OutputIsValidUtf8ForValidInput) {
    using quorvel::engine::text::is_valid_utf8;
    // The samples mix sizes and special cases: nothing, white space alone, three-byte characters,
    // four-byte emoji including one with a skin tone modifier, the characters that need escaping,
    // and line endings with and without text.
    const std::vector<std::string> texts = {"",       " ",        "\t",   "\u3000", "中文", "😀👍🏽",
                                            "&<>\"'", "a\r\nb\n", "\n\n", "\r"};
    for (const auto& t : quorvel::engine::theme::default_themes()) {
        for (const auto& s : texts) {
            // A fatal check, because with an invalid sample the checks below would blame the
            // renderers for a fault in the test data.
            ASSERT_TRUE(is_valid_utf8(s));
            EXPECT_TRUE(is_valid_utf8(t.render_intro(s)));
            EXPECT_TRUE(is_valid_utf8(t.render_quote(s)));
            EXPECT_TRUE(is_valid_utf8(t.render_list(true, {s, s})));
            // One header cell over a row of two and a row of none, so uneven rows are covered in
            // every theme as well.
            EXPECT_TRUE(is_valid_utf8(t.render_table({s}, {{s, s}, {}})));
            // The sample stands on both sides of a line feed and a tab, which puts its bytes right
            // next to the places where the renderer cuts and replaces. With "\r" as the sample,
            // the join also forms a CRLF pair.
            EXPECT_TRUE(is_valid_utf8(t.render_code(s, s + "\n\t" + s)));
            EXPECT_TRUE(is_valid_utf8(t.render_image(s, s, true)));
            EXPECT_TRUE(is_valid_utf8(t.render_image(s, s, false)));
            // Four headings, one more than are shown, so that the cut-off is exercised too.
            EXPECT_TRUE(is_valid_utf8(t.render_toc({s, s, s, s})));
            EXPECT_TRUE(is_valid_utf8(t.render_signoff(s, s)));
        }
    }
}

// The input is a byte that never occurs in UTF-8, the first two bytes of a three-byte character, a
// zero byte and a <. Its length of 5 is given explicitly because building the string from the
// literal alone would stop at the zero byte and lose the <.
TEST(RenderBlocks, InvalidBytesPassThroughWithoutHarm) {
    // Not valid UTF-8 in, so nothing is promised about the output's encoding; the bytes are
    // copied and the markup around them is intact.
    const std::string bad("\xFF\xE4\xB8\0<", 5);
    const Theme t = theme("wexa-green");
    // The bytes go in as both label and code, and both are written into the same kind of leaf
    // span, so the search below is satisfied by either one.
    const std::string html = t.render_code(bad, bad);
    // The < must still be escaped although it follows an unfinished character: a renderer that
    // skipped ahead by the length announced in the lead byte could miss it.
    const char want[] = "<span leaf=\"\">\xFF\xE4\xB8\0&lt;</span>";
    // The array size minus one drops only the literal's terminator and keeps the zero byte in the
    // middle; a plain conversion from the array would cut the expected text there and weaken the
    // check.
    EXPECT_NE(html.find(std::string(want, sizeof want - 1)), std::string::npos) << html;
    // The closing tags of the body and the card must be there, which shows that the zero byte did
    // not cut the output short.
    EXPECT_TRUE(html.ends_with("</section></section>"));
}

}  // namespace
