// The article pipeline: theme choice and override, block order, section numbers and kickers,
// contents list, normalising, keyword modes, sign-off, outer wrapper and report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gzh/sections.hpp"
#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/theme.hpp"

namespace gzh = quorvel::engine::gzh;
namespace md = quorvel::engine::markdown;
namespace th = quorvel::engine::theme;

namespace {

using Strings = std::vector<std::string>;

// Written out by hand instead of taken from outer(), so the tests that use it check the real font,
// background and padding values and not just that two calls to the theme functions agree.
constexpr std::string_view SANS_OPEN =
    "<section style=\"font-family:-apple-system,'PingFang SC','Microsoft YaHei',sans-serif;"
    "background:transparent;padding:0;\">";

// The sign-off of "wexa-green" with empty author and biography.
constexpr std::string_view GREEN_SIGNOFF =
    "<section style=\"margin:36px 0 0;padding-top:20px;border-top:1px solid #A7F3D0;\">"
    "<p style=\"margin:0 0 8px;font-size:14px;font-weight:700;color:#065F46;line-height:1.8;\">"
    "<span leaf=\"\">我是 {作者名}，{一句话简介}</span></p>"
    "<p style=\"margin:0;font-size:13px;color:#374151;line-height:1.8;\">"
    "<span leaf=\"\">如果你觉得今天这篇有收获，欢迎</span>"
    "<span leaf=\"\" style=\"color:#059669;font-weight:700;\">点赞、在看、转发</span>"
    "<span leaf=\"\">三连，我们下篇见</span></p></section>";

// An unknown id is reported by EXPECT_TRUE, which does not stop the test. value_or then supplies a
// default theme, so the empty optional is never dereferenced and the comparisons that follow still
// run.
th::Theme theme_of(std::string_view id) {
    auto t = th::get_theme(id);
    EXPECT_TRUE(t.has_value()) << id;
    return t.value_or(th::Theme{});
}

// Rebuilds the expected wrapper from the theme's own page font, background and padding, in exactly
// the order the renderer writes them, since callers compare whole strings. Pass the theme as it
// stands after any override: page_background can depend on its fields, as the style ten test
// shows.
std::string outer(const th::Theme& t, const std::string& body) {
    return "<section style=\"font-family:" + std::string(th::page_font(t)) +
           ";background:" + std::string(th::page_background(t)) + ";padding:" + std::string(th::page_padding(t)) +
           ";\">" + body + "</section>";
}

// A failed render is recorded as a test failure and then replaced by an empty report, so callers
// can read html, errors and leaf_count without checking. After such a failure, a check that some
// text is absent passes trivially, so read the first failure first.
gzh::GzhReport run(std::string_view markdown, const gzh::GzhOptions& options = {}) {
    auto r = gzh::render(markdown, options);
    EXPECT_TRUE(r.has_value());
    return r.value_or(gzh::GzhReport{});
}

// Sets the theme id and leaves the other options at their defaults, so a test built on it also
// depends on the default keyword mode unless it sets one.
gzh::GzhOptions with_theme(std::string id) {
    gzh::GzhOptions o;
    o.theme_id = std::move(id);
    return o;
}

// Plain byte search, which works for Chinese text because the source strings and the html are
// compared as the same encoded bytes. An empty needle would match anything.
bool has(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

TEST(Render, EmptyMarkdownIsTheOuterSectionWithTheSignOff) {
    const auto r = run("");
    EXPECT_EQ(r.html, std::string(SANS_OPEN) + std::string(GREEN_SIGNOFF) + "</section>");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.warnings.empty());
    // The sign-off supplies them all: one leaf span in its first paragraph and three in its
    // second, 1 + 3 = 4. The wrapper adds none.
    EXPECT_EQ(r.leaf_count, 4u);
}

TEST(Render, OnlyARuleGivesTheRuleTemplateThenTheSignOff) {
    const auto r = run("---\n");  // one "---" line without a second one is a rule, not front matter
    // The bar's background is the theme's primary colour: the override test further down gets this
    // same markup with #123456 in place of #059669.
    EXPECT_EQ(r.html,
              std::string(SANS_OPEN) +
                  "<section style=\"margin:28px 0;text-align:center;\"><span style=\"display:inline-block;"
                  "width:40px;height:3px;border-radius:2px;background:#059669;opacity:0.5;\"></span></section>" +
                  std::string(GREEN_SIGNOFF) + "</section>");
}

TEST(Render, UnknownAndEmptyThemeIdsFallBackToTheFirstTheme) {
    // The two-character heading and the paragraph bring theme colours into the html, so two themes
    // give different output and equality with the green render means something.
    const std::string md = "## 背景\n\n正文段落\n";
    const std::string green = run(md, with_theme("wexa-green")).html;
    EXPECT_EQ(run(md, with_theme("")).html, green);
    EXPECT_EQ(run(md, with_theme("no-such-theme")).html, green);
    // This holds whether or not case matters in the id lookup, because a match and a fallback both
    // lead to the green theme.
    EXPECT_EQ(run(md, with_theme("WEXA-GREEN")).html, green);
    // Guards the equalities above: without it they would also pass if theme_id were ignored
    // altogether.
    EXPECT_NE(run(md, with_theme("red-white")).html, green);
}

// One report kept from render to render, as an editor keeps it, ends up exactly as a fresh
// render would leave it, whatever it held before: longer html, more errors and warnings.
TEST(Render, IntoAKeptReportEqualsAFreshRender) {
    // The order matters: the long first article is followed by an empty one, so any html, error or
    // warning that was not cleared would show up at once in the second comparison.
    const std::vector<std::string> articles{
        "# 标题\n\n## 背景\n\n正文**粗体**，效率效率写作写作。\n\n- 一\n- 二\n\n| a | b |\n|---|---|\n| 1 | 2 |\n",
        "",
        "<div class=\"x\">中文, 英文!</div>\n\n```js\nconst a = 1;\n```\n\n![图](a.gif)\n",
        "> 引言\n\n段落\n\n> 引用 `代码`\n\n---\n",
        "只有一段",
    };
    // Contents, numbering and punctuation are switched on so that more of the renderer's work
    // happens on the kept report, including the section counter, which has to start afresh for
    // each article.
    gzh::GzhOptions o = with_theme("wexa-green");
    o.toc = true;
    o.auto_number = true;
    o.fullwidth_punct = true;
    gzh::GzhReport kept;
    // In the first pass the first article meets an empty report. The second pass renders it again
    // over what the last article left, so all five articles are also rendered into a used report,
    // ten renders in total.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& a : articles) {
            gzh::render_into(kept, a, o);
            const gzh::GzhReport fresh = run(a, o);
            EXPECT_EQ(kept.html, fresh.html) << a;
            EXPECT_EQ(kept.errors, fresh.errors) << a;
            EXPECT_EQ(kept.warnings, fresh.warnings) << a;
            EXPECT_EQ(kept.leaf_count, fresh.leaf_count) << a;
        }
    }
}

// The text to render may be the kept report's own html (an editor rendering what it shows):
// the report is rewritten only once the text has been read.
TEST(Render, IntoTheReportWhoseHtmlIsTheText) {
    gzh::GzhOptions o = with_theme("wexa-green");
    o.fullwidth_punct = true;
    gzh::GzhReport kept;
    kept.html =
        "# 标题\n\n## 背景\n\n正文**粗体**，效率效率写作写作。\n\n> 引言\n\n- 一\n- 二\n\n| a | b |\n|---|---|\n| 1 | "
        "2 |\n";
    // This has to come before render_into: that call replaces kept.html, which is also its input,
    // so afterwards the original text would be gone.
    const gzh::GzhReport fresh = run(kept.html, o);
    // The text argument aliases the html of the report being written. Clearing or growing that
    // string before parsing is finished would destroy the input or leave views into it dangling.
    gzh::render_into(kept, kept.html, o);
    EXPECT_EQ(kept.html, fresh.html);
    EXPECT_EQ(kept.errors, fresh.errors);
    EXPECT_EQ(kept.warnings, fresh.warnings);
    EXPECT_EQ(kept.leaf_count, fresh.leaf_count);
}

TEST(Render, ReportIsTheValidatorsReportOnTheHtml) {
    gzh::GzhOptions o;
    // With keywords off, no emphasis can split the text into extra spans, so the excerpt quoted in
    // the expected warning depends only on the author's text and the inline code.
    o.keyword_mode = gzh::KeywordMode::Off;
    // Three things in one text: a word the validator rejects, a tag that must come out escaped,
    // and an ASCII comma right after inline code. The comma opens a new leaf span, which is why
    // the expected excerpt starts with it.
    const auto r = run("请设置 float: left，以及 <div>\n\n> 引言\n\n`代码`,后文\n", o);
    const auto v = gzh::validate(r.html);
    EXPECT_EQ(r.errors, v.errors);
    EXPECT_EQ(r.warnings, v.warnings);
    EXPECT_EQ(r.leaf_count, v.leaf_count);
    // The author's own text trips the rules; escaped markup in it does not, and the engine's
    // markup never does.
    EXPECT_EQ(r.errors, Strings{"float 不被支持"});
    // Inline code is leaf-wrapped, and the escaped "<" reads as "<", not as a ";": only the
    // author's own ASCII comma is reported.
    EXPECT_EQ(r.warnings, Strings{"1 处正文疑似半角标点/英文引号，应改中文全角（代码块内不计）。例：,后文"});
}

TEST(Render, BlocksInDocumentOrderWithTitleAndContentsFirst) {
    // This local string has the same name as the namespace alias md. md::Inline further down still
    // compiles, because a name before :: is looked up among namespaces and types only, so
    // variables are skipped there.
    const std::string md =
        "# 标题\n"
        "> 引言\n\n"
        "## 背景\n\n"
        "### 小节\n\n"
        "正文\n\n"
        "> 再引\n\n"
        "```js\nlet a;\n```\n"
        "![图](a.png)\n"
        "- 一\n- 二\n\n"
        "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
        "***\n"
        "<!-- quorvel-tags:start -->\n\\#效率\n<!-- quorvel-tags:end -->\n";
    gzh::GzhOptions o;
    o.toc = true;
    o.auto_number = true;
    o.keyword_mode = gzh::KeywordMode::Off;
    o.author = "小明";
    o.bio = "写作者";
    const th::Theme t = theme_of("wexa-green");
    // Spelled out here because the rule is expected as fixed markup and is not built through one
    // of the theme's render methods as the other blocks are.
    const std::string rule =
        "<section style=\"margin:28px 0;text-align:center;\"><span style=\"display:inline-block;"
        "width:40px;height:3px;border-radius:2px;background:#059669;opacity:0.5;\"></span></section>";
    // Using the theme's own methods means this checks the order of the blocks and the arguments
    // each one receives, not the markup inside them. The first quote becomes the intro and the
    // second a plain quote, and the tag line arrives as a paragraph without keywords, its
    // backslash removed.
    const std::string body = t.render_title("标题") + t.render_toc({"背景"}) + t.render_intro("引言") +
                             t.render_heading("01", "BACKGROUND", "背景") + t.render_subheading("小节") +
                             t.render_paragraph({md::Inline{md::Inline::Text, "正文"}}, {}) + t.render_quote("再引") +
                             t.render_code("js", "let a;") + t.render_image("图", "a.png", false) +
                             t.render_list(false, {"一", "二"}) + t.render_table({"a", "b"}, {{"1", "2"}}) + rule +
                             t.render_paragraph({md::Inline{md::Inline::Text, "#效率"}}, {}) +
                             t.render_signoff("小明", "写作者");
    EXPECT_EQ(run(md, o).html, outer(t, body));
}

// heading is the text as the author wrote it, spaces included. number is what is expected at that
// position in the sequence, so adding, removing or moving a row changes the numbers of the
// numbered rows after it.
struct LabelCase {
    std::string heading;
    std::string number;
    std::string kicker;
};

TEST(Sections, NumbersAndKickersOfASequenceOfHeadings) {
    // Closing headings get ∞ and do not use up a number: 背景 is 01, 结语 is ∞, and 实测步骤 is still 02.
    // The sign and the kicker are decided separately, so 最后的话 has ∞ but only the fallback SECTION.
    // An empty heading is still numbered.
    const std::vector<LabelCase> cases{
        {"背景", "01", "BACKGROUND"},     {"结语", "∞", "SECTION"},     {"实测步骤", "02", "TEST"},
        {"总 结", "∞", "SUMMARY"},        {"实践总结", "∞", "SUMMARY"}, {"最后的话", "∞", "SECTION"},
        {"收　尾", "∞", "SECTION"},       {"结 论", "∞", "CONCLUSION"}, {"原理与实践", "03", "HOW"},
        {"Hello World", "04", "SECTION"}, {"", "05", "SECTION"},
    };
    // The caller owns the counter and section_number advances it by reference, so one variable has
    // to live through the whole sequence.
    std::size_t counter = 0;
    for (const auto& c : cases) {
        // Both label functions receive the text with its spaces removed. That is how 总 结, with a
        // gap in it, is still recognised as a closing word and as SUMMARY.
        const std::string plain = gzh::plain_heading_text(c.heading);
        EXPECT_EQ(gzh::section_number(plain, true, counter), c.number) << c.heading;
        EXPECT_EQ(gzh::section_kicker(plain), c.kicker) << c.heading;
    }
    // Eleven headings, six of them closing ones, leave five that were counted.
    EXPECT_EQ(counter, 5u);
}

TEST(Sections, EveryKickerWordInTableOrder) {
    // The row order is the rule under test. 实践总结 contains two of these words and becomes SUMMARY
    // because 总结 stands before 实践 here, so reordering rows changes the kickers of such headings.
    const std::vector<std::pair<std::string, std::string>> table{
        {"实测", "TEST"},     {"教程", "TUTORIAL"}, {"指南", "GUIDE"},      {"入门", "START"},      {"原理", "HOW"},
        {"对比", "VS"},       {"案例", "CASE"},     {"建议", "TIPS"},       {"背景", "BACKGROUND"}, {"步骤", "STEPS"},
        {"思考", "THOUGHTS"}, {"总结", "SUMMARY"},  {"结论", "CONCLUSION"}, {"实践", "PRACTICE"},   {"复盘", "REVIEW"}};
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Text on both sides shows that the word may stand anywhere in the heading. The 15 rows
        // give 15 of these checks, and the inner loop adds 15 × 14 / 2 = 105 pairs, each with the
        // later row's word written first.
        EXPECT_EQ(gzh::section_kicker("前缀" + table[i].first + "后缀"), table[i].second);
        // An earlier row wins over every later one, wherever the words stand.
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_EQ(gzh::section_kicker(table[j].first + table[i].first), table[i].second);
    }
    // The words are matched after spaces are taken out.
    EXPECT_EQ(gzh::section_kicker(gzh::plain_heading_text("复 \xE3\x80\x80盘")), "REVIEW");
    // Other white space is not removed.
    EXPECT_EQ(gzh::section_kicker(gzh::plain_heading_text("复\t盘")), "SECTION");
}

TEST(Sections, NumbersArePaddedToTwoDigitsAtLeast) {
    std::size_t counter = 0;
    std::vector<std::string> got;
    // got[i] holds the number of heading i + 1, so index 8 is the ninth heading. The indexes
    // checked below sit on both sides of the steps from one digit to two and from two to three.
    for (int i = 0; i < 100; ++i) got.push_back(gzh::section_number("x", true, counter));
    EXPECT_EQ(got[0], "01");
    EXPECT_EQ(got[8], "09");
    EXPECT_EQ(got[9], "10");
    EXPECT_EQ(got[98], "99");
    EXPECT_EQ(got[99], "100");
}

TEST(Sections, NumberingOffGivesEmptyNumbersAndKeepsTheCounter) {
    std::size_t counter = 0;
    // With numbering off, even a closing heading gets an empty string and not ∞, and the counter
    // passed in stays untouched.
    EXPECT_EQ(gzh::section_number("背景", false, counter), "");
    EXPECT_EQ(gzh::section_number("总结", false, counter), "");
    EXPECT_EQ(counter, 0u);
}

TEST(Render, HeadingsGetNumbersAndKickersThroughTheThemesLayout) {
    gzh::GzhOptions o;
    o.auto_number = true;
    const th::Theme t = theme_of("wexa-green");
    // The fourth heading has a space inside it. The labels are worked out from the text without
    // the space, while the heading shown keeps it, as the expected 总 结 below requires.
    const std::string md = "## 背景\n## 结语\n## 实测步骤\n## 总 结\n";
    const std::string body = t.render_heading("01", "BACKGROUND", "背景") + t.render_heading("∞", "SECTION", "结语") +
                             t.render_heading("02", "TEST", "实测步骤") + t.render_heading("∞", "SUMMARY", "总 结") +
                             t.render_signoff("", "");
    EXPECT_EQ(run(md, o).html, outer(t, body));

    // Only the numbers disappear, the ∞ of closing headings among them. The kickers do not depend
    // on this option and stay the same.
    o.auto_number = false;
    const std::string plain = t.render_heading("", "BACKGROUND", "背景") + t.render_heading("", "SECTION", "结语") +
                              t.render_heading("", "TEST", "实测步骤") + t.render_heading("", "SUMMARY", "总 结") +
                              t.render_signoff("", "");
    EXPECT_EQ(run(md, o).html, outer(t, plain));
}

TEST(Render, BadgeShowsNumberAndKicker) {
    gzh::GzhOptions o;
    o.auto_number = true;
    // The markup is matched literally here. The comparisons built with render_heading would still
    // pass if that method itself dropped the number or the kicker.
    const std::string html = run("## 实测\n", o).html;
    EXPECT_TRUE(has(html, "letter-spacing:1px;\">01</span>")) << html;
    EXPECT_TRUE(has(html, "text-transform:uppercase;\">TEST</span>")) << html;
}

TEST(Render, TopRuleLabelUnderStyleSeven) {
    gzh::GzhOptions o = with_theme("zuvi-red-annotation");
    o.auto_number = true;
    // 一 and 二 are there only to move the counter on, so that 步骤 is the third heading and its label
    // joins number and kicker as "03 STEPS".
    const std::string html = run("## 一\n## 二\n## 步骤\n", o).html;
    EXPECT_TRUE(has(html, ">03 STEPS</span>")) << html;
    o.auto_number = false;
    // The space between number and kicker stays when the number is empty, hence the blank before
    // STEPS.
    EXPECT_TRUE(has(run("## 步骤\n", o).html, "> STEPS</span>"));
}

TEST(Render, LevelThreeHeadingsAreNeitherNumberedNorListed) {
    gzh::GzhOptions o;
    o.auto_number = true;
    o.toc = true;
    const th::Theme t = theme_of("wexa-green");
    // The level three heading holds a kicker word yet gets neither label nor number, so 思考 is 01
    // and not 02. The contents list still comes before the subheading, although the subheading is
    // first in the document.
    EXPECT_EQ(run("### 背景\n## 思考\n", o).html,
              outer(t, t.render_toc({"思考"}) + t.render_subheading("背景") +
                           t.render_heading("01", "THOUGHTS", "思考") + t.render_signoff("", "")));
}

TEST(Render, ContentsNeedLevelTwoHeadings) {
    gzh::GzhOptions o;
    o.toc = true;
    // The option alone is not enough: with no level two heading the whole block is left out, its
    // caption included, so no empty list appears.
    EXPECT_FALSE(has(run("# 标题\n### 小节\n正文\n", o).html, "目录 / 导读"));
    EXPECT_TRUE(has(run("## 一\n", o).html, "目录 / 导读"));
    o.toc = false;
    EXPECT_FALSE(has(run("## 一\n", o).html, "目录 / 导读"));
}

TEST(Render, ContentsListHoldsTheParsedTexts) {
    // The three escaped bytes are the UTF-8 form of 三.
    const auto doc = md::parse("## 好,对\n### 不要\n## 总结\n## \xE4\xB8\x89**粗**\n");
    // The texts come straight from the parsed document, so the ASCII comma and the bold marks are
    // still in them.
    EXPECT_EQ(gzh::collect_toc_headings(doc), (Strings{"好,对", "总结", "三**粗**"}));
}

TEST(Render, FullwidthOnlyForTitleIntroHeadingsAndQuotes) {
    // Each block carries an ASCII comma followed by its own numeral, so a failing comparison shows
    // at once which kind of block was converted or missed.
    const std::string md =
        "# 标题,一\n"
        "> 引言,二\n\n"
        "## 背景,三\n"
        "### 小节,四\n"
        "段落,五\n\n"
        "> 引用,六\n\n"
        "- 列表,七\n\n"
        "| 单元,八 |\n\n"
        "```\n代码,九\n```\n"
        "![图片,十](a.png)\n"
        "<!-- quorvel-tags:start -->\n标签,十一\n<!-- quorvel-tags:end -->\n";
    gzh::GzhOptions o;
    o.fullwidth_punct = true;
    o.toc = true;
    o.keyword_mode = gzh::KeywordMode::Off;
    const th::Theme t = theme_of("wexa-green");
    // The same heading appears in two forms: the contents list keeps 背景,三 as written, while the
    // heading block shows 背景，三. Normalising the document before collecting the contents would
    // break this.
    const std::string body =
        t.render_title("标题，一") + t.render_toc({"背景,三"}) + t.render_intro("引言，二") +
        t.render_heading("", "BACKGROUND", "背景，三") + t.render_subheading("小节，四") +
        t.render_paragraph({md::Inline{md::Inline::Text, "段落,五"}}, {}) + t.render_quote("引用，六") +
        t.render_list(false, {"列表,七"}) + t.render_table({"单元,八"}, {}) + t.render_code("", "代码,九") +
        t.render_image("图片,十", "a.png", false) +
        t.render_paragraph({md::Inline{md::Inline::Text, "标签,十一"}}, {}) + t.render_signoff("", "");
    EXPECT_EQ(run(md, o).html, outer(t, body));

    o.fullwidth_punct = false;
    const std::string html = run(md, o).html;
    // The needle includes the numeral because the sign-off contains full-width commas of its own,
    // so searching for the comma alone would always find one.
    EXPECT_FALSE(has(html, "，一")) << html;
    EXPECT_TRUE(has(html, "标题,一"));
    EXPECT_TRUE(has(html, "引用,六"));
}

TEST(Render, QuoteIsNormalisedAndTheSameParagraphIsNot) {
    gzh::GzhOptions o;
    o.fullwidth_punct = true;
    o.keyword_mode = gzh::KeywordMode::Off;
    // The first quote takes the place of the intro, which makes the second an ordinary quote. It
    // and the paragraph hold the same text, so the kind of block is the only difference.
    const std::string html = run("> 先\n\n> 好,对\n\n好,对\n", o).html;
    const th::Theme t = theme_of("wexa-green");
    EXPECT_TRUE(has(html, t.render_quote("好，对")));
    EXPECT_TRUE(has(html, t.render_paragraph({md::Inline{md::Inline::Text, "好,对"}}, {})));
}

// List items, quotes (the intro too) and table cells read inline marks as paragraphs do, but
// without keyword emphasis; headings, the title and captions keep their marks as text.
TEST(Render, InlineMarksInsideBlocks) {
    // These four pieces are put together into the expected fragments below. bold and code are
    // complete spans, marker is the bullet that precedes an item's text, and cell is the end of a
    // table cell's opening tag.
    const std::string bold = "<span leaf=\"\" style=\"color:#059669;font-weight:700;\">要点</span>";
    const std::string code =
        "<span leaf=\"\" style=\"background:#F1F5F9;color:#059669;padding:1px 6px;border-radius:4px;"
        "font-family:'SF Mono',Consolas,Monaco,monospace;font-size:14px;\">代码</span>";
    const std::string marker = "<span style=\"color:#059669;font-weight:700;\">• </span>";
    const std::string cell = "padding:6px 10px;margin:0 4px 4px 0;border-radius:6px;\">";
    // want is a fragment that may stand anywhere in the html. Most fragments run from the block's
    // opening markup to a closing tag, so a mark character left over beside the styled text would
    // break the match.
    struct Case {
        std::string_view what;
        std::string md;
        std::string want;
    };
    // A case that should be styled expects the mark characters to be gone. The headings, title,
    // caption, escaped asterisks and unclosed mark expect theirs as plain text in a single
    // unstyled leaf span.
    const std::vector<Case> cases = {
        {"bullet item", "- **要点**：说明", marker + bold + "<span leaf=\"\">：说明</span></p>"},
        {"ordered item", "1. 先 `代码`", "1. </span><span leaf=\"\">先 </span>" + code + "</p>"},
        {"every item of a list", "- **要点**\n- ==亮==",
         marker + bold + "</p>" +
             "<p style=\"margin:0 0 10px;font-size:15px;line-height:1.9;color:#374151;padding-left:18px;"
             "text-indent:-18px;\">" +
             marker +
             "<span leaf=\"\" style=\"background:linear-gradient(transparent 60%, #A7F3D0 "
             "60%);font-weight:600;\">亮</span></p>"},
        {"escapes in an item", "- \\*不是粗体\\*", marker + "<span leaf=\"\">*不是粗体*</span></p>"},
        {"unclosed mark in an item stays text", "- **要点", marker + "<span leaf=\"\">**要点</span></p>"},
        {"intro", "> **要点**", "line-height:1.9;\">" + bold + "</p></section>"},
        {"later quote", "> 先\n\n> <u>要点</u>",
         "line-height:1.8;\"><span leaf=\"\" style=\"border-bottom:2px solid "
         "#A7F3D0;font-weight:600;\">要点</span></p>"},
        {"header cell", "| **要点** |", cell + bold + "</span>"},
        {"body cell", "| 表头 |\n|---|\n| `代码` |", cell + code + "</span>"},
        {"mark cell", "| ~~标~~ |",
         cell + "<span leaf=\"\" style=\"border-bottom:2px solid #A7F3D0;background:#ECFDF5;\">标</span></span>"},
        {"heading keeps its marks", "## **要点**", "<span leaf=\"\">**要点**</span></span></section>"},
        {"subheading keeps its marks", "### **要点**", "<span leaf=\"\">**要点**</span></p>"},
        {"title keeps its marks", "# **要点**", "<span leaf=\"\">**要点**</span></p></section>"},
        {"caption keeps its marks", "![**要点**](a.png)", "<span leaf=\"\">**要点**</span></p>"},
    };
    gzh::GzhOptions o;
    o.keyword_mode = gzh::KeywordMode::Off;
    for (const auto& c : cases) {
        const std::string html = run(c.md, o).html;
        EXPECT_TRUE(has(html, c.want)) << c.what << "\n" << html;
    }
}

TEST(Render, KeywordsAreEmphasisedInParagraphsOnly) {
    gzh::GzhOptions o;
    o.keyword_mode = gzh::KeywordMode::Ai;
    o.ai_keywords = {"要点"};
    // The keyword stands once in each of five places: paragraph, list item, intro, later quote and
    // table cell. The character after it tells the places apart.
    const std::string html = run("要点一\n\n- 要点二\n\n> 要点三\n\n> 要点四\n\n| 要点五 |\n", o).html;
    const std::string emphasised =
        "<span leaf=\"\" style=\"border-bottom:2px solid #A7F3D0;font-weight:600;\">要点</span>";
    // Equal first and last positions mean at most one match. They are also equal when nothing is
    // found, and the next check rules that out by requiring the emphasised word in the paragraph.
    EXPECT_EQ(html.find(emphasised), html.rfind(emphasised));
    // Emphasis splits the paragraph into 要点 and 一, and the remainder gets a span with an empty
    // style attribute. The other four blocks keep word and numeral together in one plain span.
    EXPECT_TRUE(has(html, emphasised + "<span leaf=\"\" style=\"\">一</span>"));
    for (const auto* rest : {"二", "三", "四", "五"})
        EXPECT_TRUE(has(html, std::string("<span leaf=\"\">要点") + rest + "</span>")) << rest;
}

// Lines of the intro and of later quotes join as a paragraph's lines do: nothing between two
// Chinese lines, a line feed (shown as a space) elsewhere.
TEST(Render, QuoteLinesJoinLikeParagraphLines) {
    struct Case {
        std::string_view what;
        std::string md;
        std::string want;
    };
    // The two openings differ in font weight and line height (700 and 1.9 here, 800 and 1.8 for a
    // later quote), so a match also proves which kind of block the joined lines ended up in.
    const std::string intro_open =
        "<p style=\"margin:0;font-size:16px;font-weight:700;color:#065F46;line-height:1.9;\">";
    const std::string quote_open =
        "<p style=\"margin:0;font-size:16px;font-weight:800;color:#065F46;line-height:1.8;\">";
    const std::vector<Case> cases = {
        {"intro", "> 诗一行\n> 诗二行", intro_open + "<span leaf=\"\">诗一行诗二行</span></p></section>"},
        {"later quote", "> 先\n\n> 诗一行\n> 诗二行", quote_open + "<span leaf=\"\">诗一行诗二行</span></p></section>"},
        {"Latin lines", "> one\n> two", intro_open + "<span leaf=\"\">one\ntwo</span></p></section>"},
    };
    gzh::GzhOptions o;
    o.keyword_mode = gzh::KeywordMode::Off;
    for (const auto& c : cases) {
        const std::string html = run(c.md, o).html;
        EXPECT_TRUE(has(html, c.want)) << c.what << "\n" << html;
    }
}

// A blank line of a code block keeps a line's height, and the paste check finds it clean.
TEST(Render, BlankCodeLineHoldsANonBreakingSpace) {
    const std::string line =
        "<p style=\"margin:0;font-family:'SF "
        "Mono',Consolas,Monaco,monospace;font-size:13px;line-height:1.6;color:#E2E8F0;\">";
    // Two blank lines between a and b must give two separate paragraphs, so a run of blank lines
    // is not collapsed into one.
    const auto r = run("```\na\n\n\nb\n```\n");
    EXPECT_TRUE(has(r.html, "<section style=\"padding:11px 14px;\">" + line + "<span leaf=\"\">a</span></p>" + line +
                                "<span leaf=\"\">&nbsp;</span></p>" + line + "<span leaf=\"\">&nbsp;</span></p>" +
                                line + "<span leaf=\"\">b</span></p></section>"))
        << r.html;
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.warnings.empty());
}

TEST(Render, QuoteCodeIsNotNormalised) {
    gzh::GzhOptions o;
    o.fullwidth_punct = true;
    o.keyword_mode = gzh::KeywordMode::Off;
    // The comma inside the code stays ASCII, while both commas after it are converted, including
    // the one that directly follows the code span. The quote therefore has to be split into runs
    // before its punctuation is changed.
    const std::string html = run("> 先\n\n> 写`中,文`,好,对\n", o).html;
    EXPECT_TRUE(has(html, "<span leaf=\"\">写</span><span leaf=\"\" style=\"background:#F1F5F9;"));
    EXPECT_TRUE(has(html, "font-size:14px;\">中,文</span><span leaf=\"\">，好，对</span>")) << html;
}

// Whatever the author writes in these, the engine's own markup and escaping give the paste
// check nothing to report.
TEST(Render, OwnMarkupRaisesNoWarning) {
    // Escaping turns & into &amp;amp; and < into &amp;lt;, which adds ASCII semicolons next to
    // Chinese text. Most cases put such characters, or inline code, into one kind of block each.
    const std::vector<std::string_view> cases = {
        "正文 `代码` 正文",
        "`中,文`",
        "- `代码`",
        "> `代码`",
        "> 先\n\n> `代码`",
        "| `代码` | 单元 |\n|---|---|\n| `代码` | 单元 |",
        "甲 & 乙 < 丙 > 丁",
        "**甲 & 乙** ==<丙>== ++丁 & 戊++ ~~己 > 庚~~",
        "- 甲 & 乙 <丙>",
        "> 甲 & 乙",
        "> 先\n\n> 甲 <乙>",
        "| 甲 & 乙 | <丙> |",
        "## 甲 & 乙\n### 丙 <丁>\n# 戊 & 己",
        "```\n中文 & <x>\n```",
        "![图 & 说明](a.png?x=1&y=2 \"标题\")",
        "中文\n写作\n继续",
    };
    for (const auto& t : th::default_themes()) {
        gzh::GzhOptions o = with_theme(t.id);
        o.toc = true;
        for (const auto md : cases) {
            const auto r = run(md, o);
            // front() is called on a list that may be empty, but googletest evaluates the streamed
            // values only when the assertion fails, and then the list has at least one entry.
            EXPECT_TRUE(r.errors.empty()) << t.id << " " << md << ": " << r.errors.front();
            EXPECT_TRUE(r.warnings.empty()) << t.id << " " << md << ": " << r.warnings.front();
        }
    }
}

TEST(Render, KeywordModes) {
    const std::string md =
        "效率很重要\n\n提高效率的方法方法方法\n\n<!-- quorvel-tags:start -->\n效率\n<!-- quorvel-tags:end -->\n";
    const th::Theme t = theme_of("wexa-green");
    // Wraps a text as the single plain run that a paragraph without inline marks is expected to be
    // parsed into.
    const auto runs = [](std::string s) { return std::vector<md::Inline>{md::Inline{md::Inline::Text, std::move(s)}}; };
    const Strings ai{"效率"};

    gzh::GzhOptions o;
    o.keyword_mode = gzh::KeywordMode::Ai;
    o.ai_keywords = ai;
    // The same list goes to both paragraphs, while the tag line gets an empty one although its
    // text is exactly the keyword.
    EXPECT_EQ(run(md, o).html, outer(t, t.render_paragraph(runs("效率很重要"), ai) +
                                            t.render_paragraph(runs("提高效率的方法方法方法"), ai) +
                                            t.render_paragraph(runs("效率"), {}) + t.render_signoff("", "")));

    // ai_keywords is still filled from the step before, which shows that the mode decides and not
    // the presence of a list.
    o.keyword_mode = gzh::KeywordMode::Off;
    EXPECT_EQ(run(md, o).html, outer(t, t.render_paragraph(runs("效率很重要"), {}) +
                                            t.render_paragraph(runs("提高效率的方法方法方法"), {}) +
                                            t.render_paragraph(runs("效率"), {}) + t.render_signoff("", "")));

    // Keywords are extracted from each paragraph separately, not from the article as a whole, and
    // the ai_keywords entry set on the next line must have no influence.
    o.keyword_mode = gzh::KeywordMode::Heuristic;
    o.ai_keywords = {"不用"};
    EXPECT_EQ(run(md, o).html,
              outer(t, t.render_paragraph(runs("效率很重要"), gzh::extract_keywords(runs("效率很重要"))) +
                           t.render_paragraph(runs("提高效率的方法方法方法"),
                                              gzh::extract_keywords(runs("提高效率的方法方法方法"))) +
                           t.render_paragraph(runs("效率"), {}) + t.render_signoff("", "")));
}

TEST(Render, AiKeywordsAreEmphasisedInEveryParagraphButNotInTheTagLine) {
    gzh::GzhOptions o;
    o.keyword_mode = gzh::KeywordMode::Ai;
    o.ai_keywords = {"效率"};
    const std::string html =
        run("效率第一\n\n还是效率\n\n<!-- quorvel-tags:start -->\n\\#效率\n<!-- quorvel-tags:end -->\n", o).html;
    const std::string emphasised =
        "<span leaf=\"\" style=\"border-bottom:2px solid #A7F3D0;font-weight:600;\">效率</span>";
    std::size_t count = 0;
    // Moving on by one byte after each hit is enough, since the pattern is much longer and cannot
    // overlap itself. The two hits are one in each paragraph, so a keyword is not used up by its
    // first appearance.
    for (std::size_t at = html.find(emphasised); at != std::string::npos; at = html.find(emphasised, at + 1)) ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(has(html, "<span leaf=\"\">#效率</span>"));
}

TEST(Render, OverrideReplacesTheLookButKeepsTheLayout) {
    gzh::ThemeOverride ov;
    // Almost every field gets a value of its own that no other field has, so a value copied into
    // the wrong field would change the html wherever that field is used.
    ov.primary = "#123456";
    ov.light_bg = "#222222";
    ov.light_tag = "#333333";
    ov.dark_text = "#444444";
    ov.title_color = "#555555";
    ov.h1_font_size = 41;
    ov.h1_font_weight = 401;
    ov.h2_font_size = 42;
    ov.h2_font_weight = 402;
    ov.h3_font_size = 43;
    ov.h3_font_weight = 403;
    ov.body_font_size = 44;
    ov.list_font_size = 45;
    ov.quote_font_size = 46;
    ov.tip_font_size = 47;
    ov.body_color = "#666666";
    ov.rule_color = "#777777";
    ov.underline_css = "border-bottom:1px dashed #888888;";
    ov.minimal = true;

    // The theme the override should produce: the picked theme's id, name and style_index.
    th::Theme expected = theme_of("zuvi-apricot-paper");
    // A fatal check, because the literal font and heading markup at the end of this test applies
    // to style 8 only.
    ASSERT_EQ(expected.style_index, 8);
    expected.primary = ov.primary;
    expected.light_bg = ov.light_bg;
    expected.light_tag = ov.light_tag;
    expected.dark_text = ov.dark_text;
    expected.title_color = ov.title_color;
    expected.h1_font_size = 41;
    expected.h1_font_weight = 401;
    expected.h2_font_size = 42;
    expected.h2_font_weight = 402;
    expected.h3_font_size = 43;
    expected.h3_font_weight = 403;
    expected.body_font_size = 44;
    expected.list_font_size = 45;
    expected.quote_font_size = 46;
    expected.tip_font_size = 47;
    expected.body_color = ov.body_color;
    expected.rule_color = ov.rule_color;
    expected.underline_css = ov.underline_css;
    expected.minimal = true;

    gzh::GzhOptions o = with_theme("zuvi-apricot-paper");
    o.theme_override = ov;
    o.auto_number = true;
    // Keywords are set so that the paragraph contains emphasis. Without them the article would not
    // exercise that part of the overridden look.
    o.keyword_mode = gzh::KeywordMode::Ai;
    o.ai_keywords = {"效率"};
    const std::string md = "# 题\n> 引\n\n## 背景\n\n讲效率\n\n> 引用\n\n---\n";
    const std::string rule =
        "<section style=\"margin:28px 0;text-align:center;\"><span style=\"display:inline-block;"
        "width:40px;height:3px;border-radius:2px;background:#123456;opacity:0.5;\"></span></section>";
    const std::string body = expected.render_title("题") + expected.render_intro("引") +
                             expected.render_heading("01", "BACKGROUND", "背景") +
                             expected.render_paragraph({md::Inline{md::Inline::Text, "讲效率"}}, {"效率"}) +
                             expected.render_quote("引用") + rule + expected.render_signoff("", "");
    const std::string html = run(md, o).html;
    // The expected html is built from the hand-merged theme, so every overridden field that this
    // article uses must reach the renderer, while the layout still follows the picked theme's
    // style_index.
    EXPECT_EQ(html, outer(expected, body));
    // Style 8: bottom-rule heading and the serif page font, whatever the override holds.
    EXPECT_TRUE(
        html.starts_with("<section style=\"font-family:Georgia,'Songti SC','SimSun',serif;"
                         "background:transparent;padding:0;\">"));
    // A literal check that the values really arrive: the heading's border has the overridden
    // primary colour and its text the overridden size of 42.
    EXPECT_TRUE(has(html, "border-bottom:1px solid #123456;\"><span style=\"font-size:42px;"));
}

TEST(Render, OverriddenLightBackgroundIsThePageBackgroundOfStyleTen) {
    gzh::ThemeOverride ov;
    // Only this field is set. The comparison therefore stops at the opening tag, since what
    // follows may be styled by the override's other fields at their default values.
    ov.light_bg = "#0A0B0C";
    gzh::GzhOptions o = with_theme("zuvi-fluorite");
    o.theme_override = ov;
    EXPECT_TRUE(run("", o).html.starts_with(
        "<section style=\"font-family:-apple-system,'PingFang SC','Microsoft YaHei',sans-serif;"
        "background:#0A0B0C;padding:24px 18px;\">"));
    // Without an override the theme's own tint is used.
    EXPECT_TRUE(
        run("", with_theme("zuvi-fluorite"))
            .html.starts_with("<section style=\"font-family:-apple-system,'PingFang SC','Microsoft YaHei',sans-serif;"
                              "background:#151515;padding:24px 18px;\">"));
}

TEST(Render, OverrideValuesCannotEndTheirAttribute) {
    gzh::ThemeOverride ov;
    // Each value holds a double quote, which would close the style attribute if written as it is.
    // The article is a single rule because the rule's background shows primary, while the wrapper
    // of this style shows light_bg.
    ov.primary = "red\"><script>x()</script>";
    ov.light_bg = "\" onload=\"x()";
    gzh::GzhOptions o = with_theme("zuvi-fluorite");
    o.theme_override = ov;
    const auto r = run("---\n", o);
    EXPECT_FALSE(has(r.html, "<script")) << r.html;
    EXPECT_FALSE(has(r.html, "\" onload")) << r.html;
    // Finding the escaped text matters as much as not finding the raw text: it shows that the
    // values were written out in full and not simply dropped.
    EXPECT_TRUE(has(r.html, "background:red&quot;&gt;&lt;script&gt;x()&lt;/script&gt;;opacity:0.5;"));
    EXPECT_TRUE(has(r.html, "background:&quot; onload=&quot;x();padding:24px 18px;"));
}

TEST(Render, TitleBlockOnlyWhenTheDocumentHasATitle) {
    const th::Theme t = theme_of("wexa-green");
    // A title key with no value still counts as a title, so an empty title block is expected. What
    // decides is whether a title is present, not whether it has text.
    EXPECT_EQ(run("---\ntitle:\n---\n").html, outer(t, t.render_title("") + t.render_signoff("", "")));
    EXPECT_EQ(run("---\ntitle: \"引号 标题\"\n---\n").html,
              outer(t, t.render_title("引号 标题") + t.render_signoff("", "")));
    // The sign-off also contains margin:0 0 8px; but goes on with font-size there. Only the title
    // block has the quote, the bracket and a paragraph straight after it.
    EXPECT_EQ(run("正文\n").html.find("margin:0 0 8px;\"><p"), std::string::npos);
}

TEST(Render, SignOffCarriesAuthorAndBio) {
    gzh::GzhOptions o;
    o.author = "小明";
    o.bio = "写作者";
    EXPECT_TRUE(has(run("", o).html, "<span leaf=\"\">我是 小明，写作者</span>"));
    // Only an empty string brings back the placeholder. A single space is kept as the author, so
    // two spaces stand before the comma, while the empty biography shows its placeholder.
    o.author = " ";
    o.bio = "";
    EXPECT_TRUE(has(run("", o).html, "<span leaf=\"\">我是  ，{一句话简介}</span>"));
}

TEST(Render, ArticleOfEveryBlockKindValidatesCleanInEveryTheme) {
    // The title comes from front matter here, so the rule near the end is written as ___. The
    // article also includes a blank last line in the code block and an image without a caption.
    const std::string md =
        "---\ntitle: 标题\n---\n"
        "> 引言\n\n## 背景\n### 小节\n"
        "正文**粗体**`code`==高亮==++下划线++~~标记~~<u>下划线</u>\n\n"
        "> 引用\n\n```js\nlet a = 1;\n\n```\n![图](x.gif)\n![](y.png)\n"
        "1. 一\n2. 二\n\n| 表头 |\n|---|\n| 单元 |\n\n___\n"
        "<!-- quorvel-tags:start -->\n\\#效率　\\#写作\n<!-- quorvel-tags:end -->\n";
    for (const auto& t : th::default_themes()) {
        gzh::GzhOptions o = with_theme(t.id);
        o.toc = true;
        o.auto_number = true;
        o.author = "小明";
        o.bio = "写作者";
        const auto r = run(md, o);
        EXPECT_TRUE(r.errors.empty()) << t.id;
        EXPECT_TRUE(r.warnings.empty()) << t.id << ": " << (r.warnings.empty() ? "" : r.warnings[0]);
        // An almost empty page would pass the two checks above as well. The sign-off alone
        // accounts for 4 leaf spans, so more than 20 shows that the article itself was rendered.
        EXPECT_GT(r.leaf_count, 20u) << t.id;
    }
}

}  // namespace
