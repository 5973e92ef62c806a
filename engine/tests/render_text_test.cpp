// Title, headings and paragraphs: golden markup per layout, keyword emphasis rules,
// escaping of user text and of theme values.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"
#include "quorvel/engine/theme.hpp"

namespace {

using quorvel::engine::markdown::Inline;
using quorvel::engine::theme::get_theme;
using quorvel::engine::theme::Theme;

// Renders titles, headings, subheadings and paragraphs through Theme objects and compares the
// markup with literals, section prefixes, or a second implementation of the keyword rules. Most
// tests fetch a built-in theme by id, call one render method on it and check the returned string;
// others loop over the default themes to check a property that must hold whatever the colours are.
// Tests that need an unusual theme change their own copy, so no test depends on another having
// run. The closing test feeds generated, often malformed text to the keyword search and to a slow
// walk over characters, and requires identical output.
Theme theme(std::string_view id) {
    auto t = get_theme(id);
    // A failed lookup is recorded here with the id, but EXPECT does not stop the test, so the code
    // after it still runs.
    EXPECT_TRUE(t) << id;
    // The default Theme stands in for a lookup that found nothing, so the empty result is not
    // dereferenced and the caller goes on to a plain mismatch.
    return t ? *t : Theme{};
}

// Covers the four characters that must be escaped in text (<, >, & and the double quote) and the
// empty title, which still gives the full section with an empty leaf span. The font size, 22px
// against 32px, comes from the theme.
TEST(RenderTitle, Golden) {
    EXPECT_EQ(
        theme("wexa-green").render_title("标题 <A&B> \"q\""),
        R"html(<section style="margin:0 0 8px;"><p style="margin:0;font-size:22px;font-weight:800;color:#065F46;line-height:1.4;letter-spacing:0.5px;"><span leaf="">标题 &lt;A&amp;B&gt; &quot;q&quot;</span></p></section>)html");
    EXPECT_EQ(
        theme("zuvi-plain-paper").render_title(""),
        R"html(<section style="margin:0 0 8px;"><p style="margin:0;font-size:32px;font-weight:800;color:#111111;line-height:1.4;letter-spacing:0.5px;"><span leaf=""></span></p></section>)html");
}

// Titles are not parsed for inline marks: asterisks, equals signs and backticks come out unchanged
// in one span, unlike paragraphs, which take runs that have already been split by kind.
TEST(RenderTitle, InlineMarksAreWrittenOutAsText) {
    EXPECT_EQ(
        theme("wexa-green").render_title("**粗** ==亮== `c`"),
        R"html(<section style="margin:0 0 8px;"><p style="margin:0;font-size:22px;font-weight:800;color:#065F46;line-height:1.4;letter-spacing:0.5px;"><span leaf="">**粗** ==亮== `c`</span></p></section>)html");
}

// One call of render_heading and its exact result. The string_view members do not own their text;
// that works because each row fills them from string literals, which outlive the vector.
struct HeadingCase {
    std::string_view theme, number, kicker, text;
    std::string want;
};

// Pins the whole markup of each heading layout, with several themes per layout so that sizes and
// colours are seen to come from the theme while the structure stays the same. Rows with an empty
// number, kicker or text show that the surrounding spans are still written: the badge keeps an
// empty number span, and the top rule keeps its label.
TEST(RenderHeading, GoldenPerLayout) {
    const std::vector<HeadingCase>
        cases =
            {
                // badge, style 0
                {"wexa-green", "01", "SECTION", "背景 <x>",
                 R"html(<section style="margin:34px 0 16px;display:flex;align-items:baseline;"><span style="font-size:13px;font-weight:800;color:#fff;background:#059669;border-radius:5px;padding:2px 9px;margin-right:12px;letter-spacing:1px;">01</span><span style="font-size:11px;font-weight:700;color:#059669;letter-spacing:2px;margin-right:10px;text-transform:uppercase;">SECTION</span><span style="font-size:19px;font-weight:800;color:#065F46;line-height:1.4;"><span leaf="">背景 &lt;x&gt;</span></span></section>)html"},
                // badge, style 10
                {"zuvi-fluorite", "∞", "SUMMARY", "总结",
                 R"html(<section style="margin:34px 0 16px;display:flex;align-items:baseline;"><span style="font-size:13px;font-weight:800;color:#fff;background:#B7FF3C;border-radius:5px;padding:2px 9px;margin-right:12px;letter-spacing:1px;">∞</span><span style="font-size:11px;font-weight:700;color:#B7FF3C;letter-spacing:2px;margin-right:10px;text-transform:uppercase;">SUMMARY</span><span style="font-size:22px;font-weight:760;color:#F6FFE5;line-height:1.4;"><span leaf="">总结</span></span></section>)html"},
                // left rule, style 15: number and kicker hidden
                {"zuvi-bamboo-slip", "02", "TEST", "实测 & 对比",
                 R"html(<section style="margin:36px 0 17px;border-left:2px solid #756044;padding-left:14px;"><span style="font-size:21px;font-weight:760;color:#2A241C;line-height:1.45;"><span leaf="">实测 &amp; 对比</span></span></section>)html"},
                // left rule, style 4
                {"graphite-minimal", "01", "SECTION", "左线",
                 R"html(<section style="margin:36px 0 17px;border-left:2px solid #52525B;padding-left:14px;"><span style="font-size:19px;font-weight:800;color:#1C1917;line-height:1.45;"><span leaf="">左线</span></span></section>)html"},
                // left rule, style 16
                {"zuvi-green-letter", "01", "SECTION", "左线",
                 R"html(<section style="margin:36px 0 17px;border-left:2px solid #2F6F5E;padding-left:14px;"><span style="font-size:21px;font-weight:760;color:#1F2933;line-height:1.45;"><span leaf="">左线</span></span></section>)html"},
                // bottom rule, style 8
                {"zuvi-apricot-paper", "02", "TEST", "实测 & 对比",
                 R"html(<section style="margin:34px 0 16px;padding-bottom:8px;border-bottom:1px solid #990F3D;"><span style="font-size:22px;font-weight:760;color:#262A33;line-height:1.4;"><span leaf="">实测 &amp; 对比</span></span></section>)html"},
                // bottom rule, style 9
                {"zuvi-plain-paper", "", "SECTION", "底线", R"html(<section style="margin:34px 0 16px;padding-bottom:8px;border-bottom:1px solid #111111;"><span style="font-size:23px;font-weight:760;color:#111111;line-height:1.4;"><span leaf="">底线</span></span></section>)html"},
                // bottom rule, style 14
                {"zuvi-gold-foil", "05", "CASE", "底线",
                 R"html(<section style="margin:34px 0 16px;padding-bottom:8px;border-bottom:1px solid #B88A45;"><span style="font-size:22px;font-weight:760;color:#1D1B18;line-height:1.4;"><span leaf="">底线</span></span></section>)html"},
                // top rule with label, style 7
                {"zuvi-red-annotation", "03", "STEPS", "步骤",
                 R"html(<section style="margin:34px 0 16px;padding-top:10px;border-top:3px solid #E3120B;"><span style="font-size:11px;font-weight:800;color:#E3120B;letter-spacing:2px;margin-right:10px;">03 STEPS</span><span style="font-size:22px;font-weight:760;color:#111111;line-height:1.4;"><span leaf="">步骤</span></span></section>)html"},
                // top rule, empty number and kicker: the label is one space
                {"zuvi-cinnabar", "", "", "空标签",
                 R"html(<section style="margin:34px 0 16px;padding-top:10px;border-top:3px solid #C91010;"><span style="font-size:11px;font-weight:800;color:#C91010;letter-spacing:2px;margin-right:10px;"> </span><span style="font-size:22px;font-weight:760;color:#1A1A1A;line-height:1.4;"><span leaf="">空标签</span></span></section>)html"},
                // badge with empty number and text
                {"wexa-green", "", "SECTION", "",
                 R"html(<section style="margin:34px 0 16px;display:flex;align-items:baseline;"><span style="font-size:13px;font-weight:800;color:#fff;background:#059669;border-radius:5px;padding:2px 9px;margin-right:12px;letter-spacing:1px;"></span><span style="font-size:11px;font-weight:700;color:#059669;letter-spacing:2px;margin-right:10px;text-transform:uppercase;">SECTION</span><span style="font-size:19px;font-weight:800;color:#065F46;line-height:1.4;"><span leaf=""></span></span></section>)html"},
            };
    for (const auto& c : cases) {
        // Names the row by theme and text when the comparison fails, since the loop has no other
        // marker. Both views are converted because std::string has to own the joined text.
        SCOPED_TRACE(std::string(c.theme) + " " + std::string(c.text));
        // Number and kicker are passed for every layout, also for the left and bottom rules, whose
        // expected markup contains neither.
        EXPECT_EQ(theme(c.theme).render_heading(c.number, c.kicker, c.text), c.want);
    }
}

// The opening of each layout's section, enough to tell the four apart.
constexpr std::string_view BADGE = R"(<section style="margin:34px 0 16px;display:flex;)";
// Stops just before the colour, which varies by theme. The 36px margin already sets this layout
// apart.
constexpr std::string_view LEFT_RULE = R"(<section style="margin:36px 0 17px;border-left:2px solid )";
// Badge, bottom rule and top rule share the same margin, so each prefix has to run on into the
// next property to be distinct.
constexpr std::string_view BOTTOM_RULE = R"(<section style="margin:34px 0 16px;padding-bottom:8px;)";
constexpr std::string_view TOP_RULE = R"(<section style="margin:34px 0 16px;padding-top:10px;)";

// Takes one theme and changes only style_index, so a change of layout can come from nothing else.
// Indexes 4, 15 and 16 give the left rule, 8, 9 and 14 the bottom rule, 7 and 13 the top rule; the
// rest of the table, including the large values 100 and 255, gives the badge.
TEST(RenderHeading, LayoutFollowsStyleIndex) {
    struct Row {
        // Held as an int so that a failure message prints a number; an eight-bit type would be
        // streamed as a character.
        int style_index;
        std::string_view layout;
    };
    const std::vector<Row> rows = {
        {0, BADGE},      {1, BADGE},      {2, BADGE},    {3, BADGE},       {4, LEFT_RULE},
        {5, BADGE},      {6, BADGE},      {7, TOP_RULE}, {8, BOTTOM_RULE}, {9, BOTTOM_RULE},
        {10, BADGE},     {11, BADGE},     {12, BADGE},   {13, TOP_RULE},   {14, BOTTOM_RULE},
        {15, LEFT_RULE}, {16, LEFT_RULE}, {17, BADGE},   {100, BADGE},     {255, BADGE},
    };
    for (const auto& r : rows) {
        Theme t = theme("wexa-green");
        // The cast narrows to the field's eight bits, so 255 is the largest index a row can hold
        // without wrapping.
        t.style_index = static_cast<std::uint8_t>(r.style_index);
        EXPECT_TRUE(t.render_heading("01", "SECTION", "x").starts_with(r.layout)) << r.style_index;
    }
}

// Checks the rule over the default themes instead of a fixed list, so a theme added there is
// covered without a new row. The layout is recognised from the markup prefix, not from
// style_index.
TEST(RenderHeading, NumberShownOnlyByBadgeAndTopRule) {
    for (const auto& t : quorvel::engine::theme::default_themes()) {
        const std::string html = t.render_heading("07", "GUIDE", "文");
        const bool shows = html.find("07") != std::string::npos;
        const bool rule = html.starts_with(LEFT_RULE) || html.starts_with(BOTTOM_RULE);
        // Two bools that must differ: the number is present exactly when the section does not open
        // as a left or bottom rule.
        EXPECT_NE(shows, rule) << t.id;
        // The kicker goes with the number: a layout shows both or neither.
        EXPECT_EQ(html.find("GUIDE") != std::string::npos, shows) << t.id;
    }
}

// The text is escaped as in a title, and an empty subheading keeps its paragraph, its left border
// and an empty leaf span.
TEST(RenderSubheading, Golden) {
    EXPECT_EQ(
        theme("wexa-green").render_subheading("小节 <i>"),
        R"html(<p style="margin:24px 0 12px;font-size:16px;font-weight:800;color:#065F46;line-height:1.5;border-left:4px solid #059669;padding-left:12px;"><span leaf="">小节 &lt;i&gt;</span></p>)html");
    EXPECT_EQ(
        theme("zuvi-clay").render_subheading(""),
        R"html(<p style="margin:24px 0 12px;font-size:17px;font-weight:720;color:#141413;line-height:1.5;border-left:4px solid #CC785C;padding-left:12px;"><span leaf=""></span></p>)html");
}

// Runs become sibling spans in input order, and the trailing empty Text run still yields a span of
// its own. Two themes are needed: in wexa-green the highlight band and the underline share
// #A7F3D0, so swapping them would go unnoticed, while zuvi-neon uses #DDFBFF for one and #151515
// for the other. The code run keeps its 14px size and #F1F5F9 background in both.
TEST(RenderParagraph, GoldenWithEveryRunKind) {
    EXPECT_EQ(
        theme("wexa-green")
            .render_paragraph({{Inline::Text, "正文 "},
                               {Inline::Bold, "粗 & 体"},
                               {Inline::Code, "a<b"},
                               {Inline::Highlight, "高亮"},
                               {Inline::Underline, "下划"},
                               {Inline::Mark, "标记"},
                               {Inline::Text, ""}},
                              {}),
        R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="">正文 </span><span leaf="" style="color:#059669;font-weight:700;">粗 &amp; 体</span><span leaf="" style="background:#F1F5F9;color:#059669;padding:1px 6px;border-radius:4px;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:14px;">a&lt;b</span><span leaf="" style="background:linear-gradient(transparent 60%, #A7F3D0 60%);font-weight:600;">高亮</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">下划</span><span leaf="" style="border-bottom:2px solid #A7F3D0;background:#ECFDF5;">标记</span><span leaf=""></span></p>)html");
    EXPECT_EQ(
        theme("zuvi-neon")
            .render_paragraph({{Inline::Text, "正文 "},
                               {Inline::Bold, "粗 & 体"},
                               {Inline::Code, "a<b"},
                               {Inline::Highlight, "高亮"},
                               {Inline::Underline, "下划"},
                               {Inline::Mark, "标记"},
                               {Inline::Text, ""}},
                              {}),
        R"html(<p style="margin:0 0 18px;font-size:16px;line-height:1.9;color:#333333;"><span leaf="">正文 </span><span leaf="" style="color:#E6007A;font-weight:700;">粗 &amp; 体</span><span leaf="" style="background:#F1F5F9;color:#E6007A;padding:1px 6px;border-radius:4px;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:14px;">a&lt;b</span><span leaf="" style="background:linear-gradient(transparent 60%, #DDFBFF 60%);font-weight:600;">高亮</span><span leaf="" style="border-bottom:2px solid #151515;font-weight:700;">下划</span><span leaf="" style="border-bottom:2px solid #151515;background:#FFF4FB;">标记</span><span leaf=""></span></p>)html");
}

// With no runs there is no span at all, only the styled paragraph, and supplying keywords does not
// change that. An empty Text run is a different case, covered by the first two keyword rows.
TEST(RenderParagraph, EmptyRunList) {
    EXPECT_EQ(theme("wexa-green").render_paragraph({}, {}),
              R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"></p>)html");
    EXPECT_EQ(theme("wexa-green").render_paragraph({}, {"关键"}),
              R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"></p>)html");
}

// One paragraph and its exact markup; the description is used only as the failure message.
struct KeywordCase {
    std::string_view what;
    std::vector<Inline> runs;
    std::vector<std::string> keywords;
    std::string want;
};

// A non-empty keyword list changes how Text runs are written even when nothing matches: plain
// stretches then carry style="", and an empty run disappears. The list itself decides this, not
// whether it holds a usable keyword, as the row with "" and "x" shows. For overlaps, "aaa" with
// "aa" matches at the first character, resumes after the second and leaves one plain "a".
TEST(RenderParagraph, KeywordEmphasis) {
    const std::vector<KeywordCase> cases =
        {
            {"empty run with no keywords gives an empty leaf span",
             {{Inline::Text, ""}},
             {},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf=""></span></p>)html"},
            {"empty run with keywords gives nothing",
             {{Inline::Text, ""}},
             {"关键"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"></p>)html"},
            {"the longer keyword wins",
             {{Inline::Text, "用AI写作"}},
             {"AI", "AI写作"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">用</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">AI写作</span></p>)html"},
            {"the longer keyword wins whatever its place in the list",
             {{Inline::Text, "用AI写作"}},
             {"AI写作", "AI"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">用</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">AI写作</span></p>)html"},
            {"a one-character keyword never matches",
             {{Inline::Text, "a b a"}},
             {"a"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">a b a</span></p>)html"},
            {"empty keywords are skipped",
             {{Inline::Text, "文本"}},
             {"", "x"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">文本</span></p>)html"},
            {"a keyword equal to the whole run leaves no plain span",
             {{Inline::Text, "效率"}},
             {"效率"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">效率</span></p>)html"},
            {"a keyword holding markup matches the raw text and is written escaped",
             {{Inline::Text, "a<b>c"}},
             {"<b>"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">a</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">&lt;b&gt;</span><span leaf="" style="">c</span></p>)html"},
            {"matches do not overlap",
             {{Inline::Text, "aaa"}},
             {"aa"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">aa</span><span leaf="" style="">a</span></p>)html"},
            {"every occurrence is emphasised",
             {{Inline::Text, "写作让写作更好写作"}},
             {"写作"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">写作</span><span leaf="" style="">让</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">写作</span><span leaf="" style="">更好</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">写作</span></p>)html"},
            {"matching is case-sensitive",
             {{Inline::Text, "Ai and AI"}},
             {"ai", "AI"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">Ai and </span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">AI</span></p>)html"},
            {"a keyword running past the end does not match",
             {{Inline::Text, "效"}},
             {"效率"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">效</span></p>)html"},
            {"keywords are compared by character, not byte",
             {{Inline::Text, "中文"}},
             {"中X"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">中文</span></p>)html"},
            {"only Text runs are emphasised",
             {{Inline::Bold, "效率"}, {Inline::Text, "效率高"}, {Inline::Code, "效率"}},
             {"效率"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="color:#059669;font-weight:700;">效率</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">效率</span><span leaf="" style="">高</span><span leaf="" style="background:#F1F5F9;color:#059669;padding:1px 6px;border-radius:4px;font-family:'SF Mono',Consolas,Monaco,monospace;font-size:14px;">效率</span></p>)html"},
            {"plain text around keywords is escaped", {{Inline::Text, "A&B 效率 \"x\""}}, {"效率"}, R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">A&amp;B </span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">效率</span><span leaf="" style=""> &quot;x&quot;</span></p>)html"},
            {"an emoji keyword",
             {{Inline::Text, "好😀😀好"}},
             {"😀😀"},
             R"html(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;"><span leaf="" style="">好</span><span leaf="" style="border-bottom:2px solid #A7F3D0;font-weight:600;">😀😀</span><span leaf="" style="">好</span></p>)html"},
        };
    // One const theme serves all rows, so rendering one row cannot alter the theme for the next.
    const Theme t = theme("wexa-green");
    for (const auto& c : cases) EXPECT_EQ(t.render_paragraph(c.runs, c.keywords), c.want) << c.what;
}

// Calls the keyword step directly, so the result has no paragraph around it. The chosen theme has
// a 1.5px underline and weight 500, which shows that the emphasis style is the theme's own.
TEST(TextWithKeywords, EmphasisesOneRun) {
    const Theme t = theme("zen-whitespace");
    EXPECT_EQ(
        t.text_with_keywords("用AI写作", {"AI", "AI写作"}),
        R"(<span leaf="" style="">用</span><span leaf="" style="border-bottom:1.5px solid #B5C8BC;font-weight:500;">AI写作</span>)");
    // On its own, even an empty list gives the plain stretch its empty style.
    EXPECT_EQ(t.text_with_keywords("a<b", {}), R"(<span leaf="" style="">a&lt;b</span>)");
    // Empty text gives an empty string, not an empty span. The empty leaf span that a paragraph
    // writes for an empty run without keywords therefore does not come from this method.
    EXPECT_EQ(t.text_with_keywords("", {"ab"}), "");
}

// A line feed inside a run stays a raw character in the output; it is neither turned into a break
// tag nor used to split the span.
TEST(RenderParagraph, LineFeedsInsideARunAreCopied) {
    const Theme t = theme("wexa-green");
    const std::string open = R"(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;">)";
    // Ordinary literals are used where a line feed is expected, because in a raw literal \n would
    // stay a backslash and a letter.
    EXPECT_EQ(t.render_paragraph({{Inline::Text, "一行\n二行"}}, {}), open + "<span leaf=\"\">一行\n二行</span></p>");
    EXPECT_EQ(t.render_paragraph({{Inline::Bold, "a\nb"}}, {}),
              open + "<span leaf=\"\" style=\"color:#059669;font-weight:700;\">a\nb</span></p>");
}

// Matching has to respect character boundaries. A plain byte search would find E4 B8 at the start
// of 中, close the emphasis span there and leave the byte AD at the head of the next span, which
// breaks the character in two.
TEST(RenderParagraph, KeywordsNeverMatchPartOfACharacter) {
    const Theme t = theme("wexa-green");
    // The first two bytes of 中 (E4 B8 AD) followed by a letter: a prefix of the text's bytes,
    // but not of its characters.
    const std::string text = "中a";
    // Two bytes long but not a complete character, so it must not count as a keyword that occurs
    // in the text.
    const std::string partial = "\xE4\xB8";
    const std::string open = R"(<p style="margin:0 0 18px;font-size:15px;line-height:1.9;color:#374151;">)";
    EXPECT_EQ(t.render_paragraph({{Inline::Text, text}}, {partial}), open + R"(<span leaf="" style="">中a</span></p>)");
    // Broken bytes in the text are copied through, and keywords around them still match.
    const std::string broken =
        "\xFF"
        "AI写作\xE4";
    // The stray bytes land in plain spans on either side of the match. In the input, \xFF sits in
    // its own literal because a hex escape takes in every hex digit after it, so directly before
    // AI it would be read as \xFFA.
    EXPECT_EQ(t.render_paragraph({{Inline::Text, broken}}, {"AI写作"}),
              open +
                  "<span leaf=\"\" style=\"\">\xFF</span>"
                  "<span leaf=\"\" style=\"border-bottom:2px solid #A7F3D0;font-weight:600;\">AI写作</span>"
                  "<span leaf=\"\" style=\"\">\xE4</span></p>");
}

// A page-supplied override can put anything into a theme's text fields. Each must stay inside
// its attribute value.
Theme hostile_theme(std::string_view id) {
    // Works on a copy returned by value. Only text fields are overwritten below, so style_index
    // survives and the heading layout stays that of the requested theme.
    Theme t = theme(id);
    // The delimiter x is needed because the value itself contains a closing parenthesis followed
    // by a quote, which would end an undelimited raw literal early.
    const std::string evil = R"x(red" onmouseover="x()"><script>alert(1)</script><b x=")x";
    // These eight fields are the same ones the built-in theme test walks through; a new text field
    // on Theme needs adding in both places.
    t.primary = t.light_bg = t.light_tag = t.dark_text = t.title_color = evil;
    t.body_color = t.rule_color = t.underline_css = evil;
    return t;
}

// Checks from both sides: the raw forms must be absent and the escaped form present, so a renderer
// that silently dropped the value would fail too. The search for onmouseover includes the equals
// sign and the quote because the bare word legitimately remains in the escaped text.
void expect_contained(const std::string& html) {
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_EQ(html.find("onmouseover=\""), std::string::npos) << html;
    EXPECT_EQ(html.find("<b "), std::string::npos) << html;
    EXPECT_NE(html.find("red&quot; onmouseover=&quot;x()&quot;&gt;&lt;script&gt;"), std::string::npos) << html;
}

// Runs each render method with plain text and an overwritten theme, so whatever the checks find
// can only have come from the theme fields.
TEST(ThemeValues, AreEscapedWhereTheyAreInserted) {
    // One theme per heading layout.
    for (std::string_view id : {"wexa-green", "zuvi-bamboo-slip", "zuvi-apricot-paper", "zuvi-red-annotation"}) {
        SCOPED_TRACE(id);
        const Theme t = hostile_theme(id);
        expect_contained(t.render_title("题"));
        expect_contained(t.render_heading("01", "SECTION", "节"));
        expect_contained(t.render_subheading("小节"));
        // Text is left out because without keywords its span has no style to insert a theme value
        // into. One run per paragraph keeps the printed markup limited to a single kind.
        for (auto kind : {Inline::Bold, Inline::Code, Inline::Highlight, Inline::Underline, Inline::Mark})
            expect_contained(t.render_paragraph({{kind, "文"}}, {}));
        // The keyword path writes its spans separately from the other run kinds, so it needs its
        // own check. The text gives one plain stretch, 用, and one emphasised word.
        expect_contained(t.render_paragraph({{Inline::Text, "用效率"}}, {"效率"}));
    }
}

// Escaping must leave the built-in values as they are; otherwise colours and underline styles
// would reach the markup altered and the golden strings would no longer show the stored values.
TEST(ThemeValues, BuiltInThemesAreUnchangedByEscaping) {
    for (const auto& t : quorvel::engine::theme::default_themes()) {
        // The list holds pointers so that the fields are compared in place, without copying eight
        // strings per theme.
        for (const std::string* field : {&t.primary, &t.light_bg, &t.light_tag, &t.dark_text, &t.title_color,
                                         &t.body_color, &t.rule_color, &t.underline_css})
            EXPECT_EQ(quorvel::engine::theme::escape_html(*field), *field) << t.id;
    }
}

// Checks only that the bytes are well formed, not what the markup says, so it can cross the
// default themes with awkward texts without golden strings.
TEST(RenderText, OutputIsValidUtf8ForValidInput) {
    using quorvel::engine::text::is_valid_utf8;
    // Covers the empty string, whitespace including the three-byte U+3000, an emoji followed by a
    // skin-tone modifier, a combining accent, the characters that get escaped, a line feed and the
    // byte order mark.
    const std::vector<std::string> texts = {"",        " ",      "\u3000", "中文",        "😀👍🏽",
                                            "e\u0301", "&<>\"'", "a\nb",   "\xEF\xBB\xBF"};
    // Each keyword has two characters, the shortest length that can match. 😀👍 ends just before the
    // skin-tone modifier in the emoji text, so the modifier begins the next plain stretch and must
    // still be valid there.
    const std::vector<std::string> keywords = {"中文", "😀👍", "\u3000\u3000", "&<"};
    for (const auto& t : quorvel::engine::theme::default_themes()) {
        for (const auto& s : texts) {
            // A malformed input would make the later checks meaningless, so the test stops here.
            ASSERT_TRUE(is_valid_utf8(s));
            EXPECT_TRUE(is_valid_utf8(t.render_title(s)));
            EXPECT_TRUE(is_valid_utf8(t.render_heading("∞", "SUMMARY", s)));
            EXPECT_TRUE(is_valid_utf8(t.render_subheading(s)));
            // Each run holds the text twice, which creates matches that a single copy lacks: one
            // U+3000 becomes two and then equals the keyword made of two.
            std::vector<Inline> runs;
            for (auto kind :
                 {Inline::Text, Inline::Bold, Inline::Code, Inline::Highlight, Inline::Underline, Inline::Mark})
                runs.push_back({kind, s + s});
            EXPECT_TRUE(is_valid_utf8(t.render_paragraph(runs, {})));
            // The second call sends the same runs down the keyword path, where the text is cut
            // into stretches and a wrong cut would show as broken bytes.
            EXPECT_TRUE(is_valid_utf8(t.render_paragraph(runs, keywords)));
        }
    }
}

}  // namespace

namespace keyword_walk {

// Keyword emphasis written out character by character: at each character the longest keyword
// of two characters or more wins, the earliest among equals.
std::vector<std::pair<std::size_t, std::size_t>> chars_of(std::string_view s) {
    std::vector<std::pair<std::size_t, std::size_t>> out;  // byte offset and length
    // Entries are contiguous and cover each byte of the input, malformed ones included. The loop
    // ends only because decode reports a length of at least one for each step.
    for (std::size_t pos = 0; pos < s.size();) {
        const auto c = quorvel::engine::text::decode(s, pos);
        out.emplace_back(pos, c.len);
        pos += c.len;
    }
    return out;
}

// Tries each keyword at each character, trading speed for being easy to verify. Decoding and
// escaping come from the library; the matching is written independently. The underline is inserted
// as given, so the caller must pass it already escaped.
std::string reference(std::string_view text, const std::vector<std::string>& keywords, std::string_view underline) {
    const auto esc = quorvel::engine::theme::escape_html;
    const auto t = chars_of(text);
    std::string out;
    // Start of the plain text that has not been written yet; it moves only after a match.
    std::size_t stretch = 0;  // byte offset
    // Writes the plain text from stretch up to end. An empty range writes nothing, which is why a
    // match at the very start, or two matches in a row, leaves no empty span between.
    const auto flush = [&](std::size_t end) {
        if (end > stretch) out += R"(<span leaf="" style="">)" + esc(text.substr(stretch, end - stretch)) + "</span>";
    };
    // The index counts characters, while stretch and the pairs in t hold byte offsets; the two
    // must not be mixed.
    for (std::size_t i = 0; i < t.size();) {
        const std::string* best = nullptr;
        std::size_t best_chars = 0;
        for (const auto& k : keywords) {
            const auto kc = chars_of(k);
            // Skips keywords under two characters, those no longer than the current best, and
            // those with more characters than remain. Using <= keeps the earlier of two equal
            // lengths, and the last test also keeps t[i + j] within bounds. In 用AI写作 at index 1,
            // four characters remain: AI is accepted with 2, then AI写作 replaces it with 4.
            if (kc.size() < 2 || kc.size() <= best_chars || kc.size() > t.size() - i) continue;
            bool same = true;
            // Compares whole characters by their bytes, length included, so a truncated sequence
            // differs from the full character it begins.
            for (std::size_t j = 0; j < kc.size() && same; ++j)
                same = text.substr(t[i + j].first, t[i + j].second) ==
                       std::string_view(k).substr(kc[j].first, kc[j].second);
            // The search continues after a hit, because a later keyword may be longer.
            if (same) best = &k, best_chars = kc.size();
        }
        if (best == nullptr) {
            // An unmatched character simply stays in the open stretch, to be written by a later
            // flush.
            ++i;
            continue;
        }
        // The plain text before the match has to go out first, or the spans would be in the wrong
        // order.
        flush(t[i].first);
        out += R"(<span leaf="" style=")" + std::string(underline) + R"(">)" + esc(*best) + "</span>";
        // Jumps past the whole match, so matches cannot overlap.
        i += best_chars;
        // A match that ends the text has no next character to take an offset from. For 用AI写作, i
        // becomes 5, equal to the character count, so stretch is set to the byte length 11 and the
        // last flush writes nothing.
        stretch = i < t.size() ? t[i].first : text.size();
    }
    flush(text.size());
    return out;
}

}  // namespace keyword_walk

// Texts and keywords cut from pieces that meet inside characters: truncated sequences, stray
// continuation bytes, keywords that begin or end mid-character, and long texts for the
// sixteen-at-a-time search.
TEST(TextWithKeywords, AgreesWithACharacterByCharacterWalk) {
    // Random joins also make whole characters out of fragments: \xE4\xB8 followed by \xAD reads as
    // 中. The long last piece begins with several of the shorter ones, so keywords of different
    // lengths compete at one position.
    static const std::vector<std::string> pieces{
        "效率", "写作",         "效", "率",           "写",   "AI",          "a",    "<",
        "&",    "\"",           " ",  "\xE4\xB8",     "\x80", "\xAD",        "\xE4", "\xFF",
        "中",   "\xE4\xB8\xAD", "😀",  "\xF0\x9F\x98", "。",   "效率写作方法"};
    const Theme t = theme("zen-whitespace");
    // The reference inserts this value unchanged, so it is escaped here to match what the renderer
    // writes.
    const std::string underline = quorvel::engine::theme::escape_html(t.underline_css);
    // The fixed seed makes a failure repeatable. The standard defines this engine's output, and
    // taking remainders avoids the distribution classes, whose results may differ between
    // libraries.
    std::mt19937 rng(77);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Joins 0 to 39 pieces, so empty texts occur as well as texts of several hundred bytes.
        for (std::size_t n = rng() % 40; n > 0; --n) text += pieces[rng() % pieces.size()];
        std::vector<std::string> keywords;
        // Gives 0 to 4 keywords, which includes the empty list and allows duplicates.
        for (std::size_t n = rng() % 5; n > 0; --n) {
            std::string k;
            // At least one piece is taken, so no keyword is empty, but one-character keywords
            // still come up and must be ignored.
            for (std::size_t m = 1 + rng() % 3; m > 0; --m) k += pieces[rng() % pieces.size()];
            keywords.push_back(k);
        }
        // Stops at the first disagreement instead of repeating it over the remaining rounds.
        // PrintToString is used because the text may hold bytes that are not valid characters.
        ASSERT_EQ(t.text_with_keywords(text, keywords), keyword_walk::reference(text, keywords, underline))
            << testing::PrintToString(text);
    }
}
