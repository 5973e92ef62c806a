// Paste-compatibility validator, its tag walker and the preview page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "gzh/leaf_checker.hpp"
#include "gzh/pattern_set.hpp"
#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace gzh = quorvel::engine::gzh;
namespace text = quorvel::engine::text;

namespace {

using Strings = std::vector<std::string>;

// Compared byte for byte with the report. It is expected when the HTML holds Chinese text but no
// leaf span at all.
const std::string NO_LEAF = "全文没有任何 <span leaf=\"\"> 包裹——粘贴到公众号后样式会大面积丢失";

// Appends s to an empty string n times; n of 0 gives an empty string, which the block tests below
// rely on.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Validate, EmptyHtmlGivesAnEmptyReport) {
    const auto r = gzh::validate("");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.leaf_count, 0u);
}

// The html must trigger one rule only and hold no Chinese text; otherwise the missing-leaf error
// would join the report and the single-message comparison would fail.
struct RuleCase {
    std::string html;
    std::string message;
};

class SubstringRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SubstringRule, AddsItsMessageOnce) {
    const auto& c = GetParam();
    // Twice in the text, once in the report.
    const auto r = gzh::validate(c.html + " " + c.html);
    // Compares the whole list, so a second copy of the message fails, and so does a message from
    // another rule that the sample touches by accident.
    EXPECT_EQ(r.errors, Strings{c.message}) << c.html;
    EXPECT_TRUE(r.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SubstringRule,
    ::testing::Values(RuleCase{"<style>p{}</style>", "<style> 标签会被过滤，样式必须内联"},
                      RuleCase{"<script>x()</script>", "<script> 标签会被过滤"},
                      RuleCase{"<div>x</div>", "<div> 会被改写，请用 <section>"},
                      RuleCase{"<link rel=x>", "外部 <link>（CSS/字体）会被过滤"},
                      RuleCase{"<p class=x>a</p>", "class 属性会被剥离，请用内联 style"},
                      RuleCase{"<p id=x>a</p>", "id 属性会被剥离"},
                      RuleCase{"<p style=\"position: fixed\">a</p>", "position fixed 不被支持"},
                      RuleCase{"<p style=\"position: absolute\">a</p>", "position absolute 不被支持"},
                      RuleCase{"<p style=\"position: sticky\">a</p>", "position sticky 不被支持"},
                      RuleCase{"<p style=\"float:left\">a</p>", "float 不被支持"},
                      RuleCase{"@media print", "@media 媒体查询不被支持"},
                      RuleCase{"@keyframes spin", "@keyframes 动画不被支持"}, RuleCase{"@import x", "@import 不被支持"},
                      RuleCase{"<p style=\"display:grid\">a</p>", "display:grid 不被支持，请用 flex"},
                      RuleCase{"<p style=\"color:var(--x)\">a</p>", "CSS 变量 var(--x) 不被支持，请写死值"},
                      // Letter case does not matter: the HTML is lower-cased first.
                      RuleCase{"<SECTION ID=x>a</SECTION>", "id 属性会被剥离"},
                      RuleCase{"<P STYLE=\"FLOAT:LEFT\">a</P>", "float 不被支持"},
                      // The Kelvin sign lower-cases to "k".
                      RuleCase{"<lin\xE2\x84\xAA rel=x>", "外部 <link>（CSS/字体）会被过滤"},
                      RuleCase{"@\xE2\x84\xAA"
                               "eyframes x",
                               "@keyframes 动画不被支持"}));

// The patterns are matched as literal text, not parsed as HTML or CSS. "data-id=x" has no space
// before "id=", a tab before "class=" is not a space, and "display: grid" has a space where the
// pattern has none.
TEST(Validate, NearMissesOfThePatternsAreNotErrors) {
    for (const std::string html : {"<section data-id=x>a</section>", "<p style=\"position:fixed\">a</p>",
                                   "<p style=\"display: grid\">a</p>", "<p style=\"float :left\">a</p>",
                                   "<p\tclass=x>a</p>", "var(-x)", "<span leaf=\"\" style=\"display:flex\">a</span>"}) {
        EXPECT_TRUE(gzh::validate(html).errors.empty()) << html;
    }
}

TEST(Validate, RulesReportInTableOrder) {
    // The faults stand in the text in another order than in the report: "var(--a)" comes first but
    // is reported last. The attribute "id=" occurs twice and yields one message.
    const auto r = gzh::validate("var(--a) <div> <style> float: x id=1 <p id=2>");
    EXPECT_EQ(r.errors, (Strings{"<style> 标签会被过滤，样式必须内联", "<div> 会被改写，请用 <section>",
                                 "id 属性会被剥离", "float 不被支持", "CSS 变量 var(--x) 不被支持，请写死值"}));
}

// Two separate conditions must both hold somewhere in the text: "url(" and a font extension. They
// need not belong together, as "url(x) and later b.TTF" shows, and either one alone is no error.
TEST(Validate, ExternalFontNeedsUrlAndAFontExtensionAnywhere) {
    EXPECT_EQ(gzh::validate("<p style=\"src:url(a.woff2)\">a</p>").errors, Strings{"外部字体不被支持"});
    EXPECT_EQ(gzh::validate("url(x) and later b.TTF").errors, Strings{"外部字体不被支持"});
    EXPECT_EQ(gzh::validate("url(a.otf) url(b.eot)").errors, Strings{"外部字体不被支持"});
    EXPECT_TRUE(gzh::validate("url(a.png)").errors.empty());
    EXPECT_TRUE(gzh::validate("font.woff").errors.empty());
    // After the substring rules.
    EXPECT_EQ(gzh::validate("<div style=\"background:url(a.ttf)\">").errors,
              (Strings{"<div> 会被改写，请用 <section>", "外部字体不被支持"}));
}

TEST(Validate, ChineseWithoutAnyLeafIsAnErrorAndNotAWarning) {
    // With no leaf anywhere, a single error stands for the whole text, and the warning per
    // unwrapped piece is left out.
    const auto r = gzh::validate("<p>中文</p>");
    EXPECT_EQ(r.errors, Strings{NO_LEAF});
    EXPECT_EQ(NO_LEAF.size(), 91u);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.leaf_count, 0u);
}

TEST(Validate, ChineseInsideATagAloneStillNeedsALeaf) {
    // The test for Chinese text looks at tags and attributes as well.
    EXPECT_EQ(gzh::validate("<!-- 注释 -->").errors, Strings{NO_LEAF});
    EXPECT_EQ(gzh::validate("<img alt=\"图\">").errors, Strings{NO_LEAF});
    EXPECT_TRUE(gzh::validate("<p>only ascii</p>").errors.empty());
}

TEST(Validate, NoLeafErrorStillReportsPunctuation) {
    // The punctuation check does not depend on leaves, so the half-width comma still gives its
    // warning beside the error.
    const auto r = gzh::validate("<p>中文,好</p>");
    EXPECT_EQ(r.errors, Strings{NO_LEAF});
    EXPECT_EQ(r.warnings, Strings{"1 处正文疑似半角标点/英文引号，应改中文全角（代码块内不计）。例：中文,好"});
}

TEST(Validate, TextAfterALeafSpanIsUnwrapped) {
    // "</span>" ends the leaf, so the text after it is unwrapped even though it shares the
    // paragraph. An attribute without a value is enough to make a leaf.
    const auto r = gzh::validate("<p><span leaf>中文</span>其他</p>");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.leaf_count, 1u);
    EXPECT_EQ(r.warnings, Strings{"1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：其他"});
}

TEST(Validate, MonospaceIsExemptFromPunctuationOnly) {
    // The first piece is wrapped and in code, so it is clean. The second is in code but outside
    // the leaf, which spares its comma but not the missing wrapper.
    const auto inside_leaf = gzh::validate(
        "<span leaf=\"\" style=\"font-family:Consolas\">代码,片段</span>"
        "<span style=\"font-family:monospace\">行内,代码</span>");
    EXPECT_EQ(inside_leaf.warnings, Strings{"1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：行内,代码"});

    // Several style texts mark code, in either letter case. The inner span is no leaf itself; its
    // text counts as wrapped because the outer leaf is still open.
    for (const std::string style : {"white-space:pre", "Courier New", "MONOSPACE"}) {
        const auto r = gzh::validate("<span leaf=\"\"><span style=\"" + style + "\">中,文</span></span>");
        EXPECT_TRUE(r.warnings.empty()) << style;
    }
}

TEST(Validate, TextIsCheckedByTheRulesToo) {
    // The rules run over text as well as tags, so prose that mentions "float:" is reported. Its
    // colon brings no punctuation warning.
    const auto r = gzh::validate("<span leaf=\"\">请设置 float: left</span>");
    EXPECT_EQ(r.errors, Strings{"float 不被支持"});
    EXPECT_TRUE(r.warnings.empty());
}

TEST(Validate, LeafDetectionIgnoresCaseAndLooksForTheWordAnywhere) {
    EXPECT_EQ(gzh::validate("<SPAN LEAF>中文</SPAN>").leaf_count, 1u);
    EXPECT_TRUE(gzh::validate("<SPAN LEAF>中文</SPAN>").warnings.empty());

    // "leafy" contains "leaf", which is enough for a span to count. The class attribute is
    // reported as well, since the two checks do not affect each other.
    const auto leafy = gzh::validate("<span class=leafy>中文</span>");
    EXPECT_EQ(leafy.leaf_count, 1u);
    EXPECT_EQ(leafy.errors, Strings{"class 属性会被剥离，请用内联 style"});

    // Only span elements are leaves.
    const auto p = gzh::validate("<p leaf=\"\">中文</p>");
    EXPECT_EQ(p.leaf_count, 0u);
    EXPECT_EQ(p.errors, Strings{NO_LEAF});
    // The name must be exactly "span": "spans" is another element.
    EXPECT_EQ(gzh::validate("<spans leaf>中文</spans>").leaf_count, 0u);
}

TEST(Validate, ExamplesAreTheFirst24CharactersOfTheFirstFivePieces) {
    const std::string thirty = "一二三四五六七八九十一二三四五六七八九十一二三四,五六七八九十";
    ASSERT_EQ(text::char_count(thirty), 31u);
    // The comma is character 25, just past the cut. The examples therefore do not show it,
    // although the punctuation check, which reads the whole piece, still reports it.
    const std::string first24 = "一二三四五六七八九十一二三四五六七八九十一二三四";

    // Puts one leaf in the document. Without it the single missing-leaf error would replace the
    // warnings about unwrapped text.
    std::string html = "<span leaf=\"\">x</span>";
    for (int i = 0; i < 6; ++i) html += "<p>" + thirty + "</p>";
    const auto r = gzh::validate(html);
    // Six pieces are counted but only five are quoted, so the loop adds four more to the first,
    // with a full-width semicolon before each.
    std::string examples = first24;
    for (int i = 1; i < 5; ++i) examples += "；" + first24;
    EXPECT_EQ(r.warnings, (Strings{"6 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：" + examples,
                                   "6 处正文疑似半角标点/英文引号，应改中文全角（代码块内不计）。例：" + examples}));
}

TEST(Validate, EachPieceCountsOnceHoweverManyFaults) {
    // The first piece holds five half-width marks and the second one. The warning counts pieces,
    // so it says 2 and not 6.
    const auto r = gzh::validate("<span leaf=\"\">好!好?好;好'好\"</span><span leaf=\"\">好,</span>");
    EXPECT_EQ(r.warnings,
              Strings{"2 处正文疑似半角标点/英文引号，应改中文全角（代码块内不计）。例：好!好?好;好'好\"；好,"});
}

TEST(Validate, FullStopAndColonAreNotCounted) {
    EXPECT_TRUE(gzh::validate("<span leaf=\"\">好.好:好</span>").warnings.empty());
}

TEST(Validate, CharacterReferencesReadAsTheCharactersTheyStandFor) {
    const std::string half = "1 处正文疑似半角标点/英文引号，应改中文全角（代码块内不计）。例：";
    const std::string unwrapped = "1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：";
    struct Case {
        std::string_view what;
        std::string html;
        Strings warnings;
    };
    // References are decoded before the checks run. "&#44;" becomes a comma and is reported, while
    // the ";" that ends a known reference is used up and is not. An unknown name keeps its ";",
    // which then counts as half-width. The number 99999999999 does not fit in 32 bits and must not
    // wrap round into a valid character.
    const std::vector<Case> cases = {
        {"escaped &, < and > bring no \";\"", "<span leaf=\"\">甲&amp;乙&lt;丙&gt;丁</span>", {}},
        {"an escaped double quote is one", "<span leaf=\"\">他说&quot;好&quot;</span>", {half + "他说\"好\""}},
        {"upper-case legacy names", "<span leaf=\"\">甲&AMP;乙&QUOT;</span>", {half + "甲&乙\""}},
        {"apostrophe", "<span leaf=\"\">好&apos;</span>", {half + "好'"}},
        {"decimal and hexadecimal", "<span leaf=\"\">好&#44;好&#x3002;&#X3002;</span>", {half + "好,好。。"}},
        {"typographic names", "<span leaf=\"\">好&hellip;&mdash;&ldquo;好&rdquo;&middot;</span>", {}},
        {"unknown names stay as written", "<span leaf=\"\">好&foo;</span>", {half + "好&foo;"}},
        {"no \";\", no reference", "<span leaf=\"\">好&amp 好&#44 好</span>", {}},
        {"read once: \"&amp;quot;\" is \"&quot;\"", "<span leaf=\"\">好&amp;quot;</span>", {half + "好&quot;"}},
        {"references to no character", "<span leaf=\"\">好&#0;&#xD800;&#x110000;&#99999999999;</span>", {}},
        {"a referenced Chinese character is Chinese",
         "<span leaf=\"\">x</span><p>&#20013;&#x6587;</p>",
         {unwrapped + "中文"}},
        {"a no-break space is trimmed", "<span leaf=\"\">&nbsp;好,&nbsp;</span>", {half + "好,"}},
        {"punctuation without Chinese text is no fault", "<span leaf=\"\">a&#44; b&quot; c!</span>", {}},
        {"code stays exempt", "<span leaf=\"\" style=\"font-family:monospace\">代码&quot;</span>", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(gzh::validate(c.html).warnings, c.warnings) << c.what;
}

TEST(Validate, PiecesAreTrimmedOfUnicodeWhiteSpace) {
    // The piece is cut down to the two characters before it is quoted, wide space and no-break
    // space included. The paragraph that holds only a wide space leaves nothing and is not
    // counted.
    const auto r = gzh::validate("<span leaf=\"\">x</span>\xE3\x80\x80 \n中文\xC2\xA0<p>\xE3\x80\x80</p>");
    EXPECT_EQ(r.warnings, Strings{"1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：中文"});
}

TEST(Validate, TextDirectlyInHeadScriptStyleOrTitleIsSkipped) {
    // The leaf in front keeps the missing-leaf error away, so an empty warning list really means
    // that the text was skipped.
    for (const std::string name : {"head", "script", "style", "title"}) {
        const auto r = gzh::validate("<span leaf=\"\">x</span><" + name + ">中文,</" + name + ">");
        EXPECT_TRUE(r.warnings.empty()) << name;
    }
    // Exact names only: the top entry is "TITLE", not "title".
    EXPECT_EQ(gzh::validate("<span leaf=\"\">x</span><TITLE>中文</TITLE>").warnings.size(), 1u);
    // Only the top entry counts.
    EXPECT_EQ(gzh::validate("<span leaf=\"\">x</span><title><b>中文</b></title>").warnings.size(), 1u);
}

// Such a tag raises leaf_count, which is enough to avoid the missing-leaf error, but it opens
// nothing, so the text after it is unwrapped. White space between the slash and the bracket does
// not matter, including U+3000, U+00A0 and U+2029.
TEST(Validate, SelfClosingLeafIsCountedButWrapsNothing) {
    for (const std::string tag : {"<span leaf/>", "<span leaf / >", "<span leaf=\"\"/\t>", "<span leaf/\xE3\x80\x80>",
                                  "<span leaf/\xC2\xA0\n\xE2\x80\xA9>"}) {
        const auto r = gzh::validate(tag + "中文");
        EXPECT_EQ(r.leaf_count, 1u) << tag;
        EXPECT_TRUE(r.errors.empty()) << tag;
        EXPECT_EQ(r.warnings, Strings{"1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：中文"}) << tag;
    }
}

TEST(Validate, NotSelfClosingWhenSomethingFollowsTheSlash) {
    // U+200B is not white space; "/x" does not end in "/".
    for (const std::string tag : {"<span leaf/x>", "<span leaf/\xE2\x80\x8B>", "<span leaf/\xFF>"}) {
        const auto r = gzh::validate(tag + "中文");
        // The tag counts as open, so the text after it lies inside the leaf and gives no warning.
        EXPECT_EQ(r.leaf_count, 1u) << tag;
        EXPECT_TRUE(r.warnings.empty()) << tag;
    }
}

TEST(Validate, OverlappingAndRepeatedPatternsAreAllFound) {
    const auto r = gzh::validate("POSITION: FIXED;position: absolute;Position: Sticky;position: fix");
    EXPECT_EQ(r.errors, (Strings{"position fixed 不被支持", "position absolute 不被支持", "position sticky 不被支持"}));
    // One pattern inside another's near miss: "<scrip<script".
    EXPECT_EQ(gzh::validate("<scrip<script").errors, Strings{"<script> 标签会被过滤"});
    EXPECT_EQ(gzh::validate("@@media").errors, Strings{"@media 媒体查询不被支持"});
    // " class" fails at the space that stands where "=" is wanted, but that same space begins the
    // next attempt. A scanner that dropped it would miss " class=".
    EXPECT_EQ(gzh::validate(" class class= id id=").errors,
              (Strings{"class 属性会被剥离，请用内联 style", "id 属性会被剥离"}));
}

TEST(Validate, LowerCasingOfNonAsciiLetters) {
    // The Kelvin sign is a "k" anywhere in a pattern.
    EXPECT_EQ(gzh::validate("position: stic\xE2\x84\xAAy").errors, Strings{"position sticky 不被支持"});
    // The capital I with dot lower-cases to "i" and a combining dot, which matches no "i".
    EXPECT_TRUE(gzh::validate("<scr\xC4\xB0pt> d\xC4\xB0splay:grid").errors.empty());
    // Other capitals outside ASCII stay what they are.
    EXPECT_TRUE(gzh::validate("<DİV> <ŠTYLE>").errors.empty());
}

TEST(Validate, TagWithoutClosingBracketRunsToTheEnd) {
    // The second tag has no ">", so the rest of the input belongs to it. It still counts as a
    // leaf, and the characters after it are not read as text.
    const auto r = gzh::validate("<span leaf=\"\">中文</span><span leaf 其他");
    EXPECT_EQ(r.leaf_count, 2u);
    EXPECT_TRUE(r.warnings.empty());
}

TEST(LeafChecker, ClosingTagRemovesItsNearestMatchAndEverythingAbove) {
    gzh::LeafChecker c;
    // The stack is a, b, c, b, d. The closing tag drops d and the upper b and leaves a, b, c; the
    // next one drops c and the remaining b.
    c.feed("<a><b><c><b><d></b>");
    ASSERT_EQ(c.stack().size(), 3u);
    EXPECT_EQ(c.stack()[0].name, "a");
    EXPECT_EQ(c.stack()[1].name, "b");
    EXPECT_EQ(c.stack()[2].name, "c");
    c.feed("</b>");
    ASSERT_EQ(c.stack().size(), 1u);
    c.feed("</a>");
    EXPECT_TRUE(c.stack().empty());
}

TEST(LeafChecker, UnmatchedClosingTagChangesNothing) {
    gzh::LeafChecker c;
    // None of the three closing tags matches. "</p>" was never opened, and names are compared with
    // their case, so "</I>" and "</SPAN>" leave i and span open.
    c.feed("<span leaf=\"\"><i></p></I></SPAN>");
    ASSERT_EQ(c.stack().size(), 2u);
    EXPECT_EQ(c.leaf_depth(), 1u);
    c.feed("中文");
    EXPECT_EQ(c.unwrapped().count, 0u);
}

TEST(LeafChecker, ClosingAnOuterTagClosesTheLeafInside) {
    gzh::LeafChecker c;
    // Closing p drops the leaf and the code element above it, so both depths must fall with them.
    // Otherwise the next text would pass as wrapped and as code. leaf_count is a running total and
    // stays at 1.
    c.feed("<p><span leaf=\"\"><code style=\"font-family:monospace\"></p>");
    EXPECT_TRUE(c.stack().empty());
    EXPECT_EQ(c.leaf_depth(), 0u);
    EXPECT_EQ(c.code_depth(), 0u);
    EXPECT_EQ(c.leaf_count(), 1u);
    c.feed("其他,");
    EXPECT_EQ(c.unwrapped().count, 1u);
    EXPECT_EQ(c.halfwidth().count, 1u);
}

TEST(LeafChecker, NestedSpansOfTheSameName) {
    gzh::LeafChecker c;
    // The first closing tag belongs to the inner span, so the second character is still wrapped.
    // Only the last one follows the end of the leaf.
    c.feed("<span leaf=\"\"><span>中</span>文</span>后");
    EXPECT_EQ(c.leaf_count(), 1u);
    ASSERT_EQ(c.unwrapped().count, 1u);
    EXPECT_EQ(c.unwrapped().examples, Strings{"后"});
}

// Tags are told apart by their text, remembered for one feed only: the text of an earlier feed
// may be gone by the next one (the sanitizer build sees any read of it).
TEST(LeafChecker, EachFeedReadsItsOwnTags) {
    gzh::LeafChecker c;
    {
        const std::string first = "<span leaf=\"\" style=\"color:#123456;font-weight:700;\">";
        c.feed(first);
    }
    EXPECT_EQ(c.leaf_depth(), 1u);
    // The same tag text as before, now in another buffer, followed by a tag that differs by one
    // letter. The first must add a second leaf; "lean" must not be taken for one.
    const std::string second = "<span leaf=\"\" style=\"color:#123456;font-weight:700;\"><span lean=\"\">";
    c.feed(second);
    EXPECT_EQ(c.leaf_count(), 2u);
    EXPECT_EQ(c.leaf_depth(), 2u);
    ASSERT_EQ(c.stack().size(), 3u);
    EXPECT_FALSE(c.stack()[2].is_leaf);
}

// More distinct tags than are remembered: the ones past the limit are read in full each time.
TEST(Validate, ManyDistinctTagsAreAllRead) {
    std::string html;
    // Each number makes a tag text of its own. The second loop repeats the same 6000 texts after
    // the section, so tags that were remembered and tags that were not must give the same answer.
    for (int i = 0; i < 6000; ++i) html += "<span leaf=\"\" data-n=\"" + std::to_string(i) + "\">中</span>";
    html += "<section data-x=\"1\" style=\"float:left\">中</section>";
    for (int i = 0; i < 6000; ++i) html += "<span leaf=\"\" data-n=\"" + std::to_string(i) + "\">文</span>";
    const auto r = gzh::validate(html);
    // 6000 leaves from each loop. The one unwrapped piece is the text of the section, whose float
    // rule must be found although it comes after so many other tags.
    EXPECT_EQ(r.leaf_count, 12000u);
    EXPECT_EQ(r.errors, Strings{"float 不被支持"});
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_TRUE(r.warnings[0].starts_with("1 处中文文本未被")) << r.warnings[0];
}

TEST(LeafChecker, TagNamesStopAtTheFirstOtherCharacter) {
    gzh::LeafChecker c;
    // A hyphen ends a name, so "my-box" is stored as "my", while an underscore and digits belong
    // to it. The doctype and the comment start with "!", so they get empty names but still take a
    // place on the stack.
    c.feed("<my-box><!DOCTYPE html><!-- x --><h1_a>");
    ASSERT_EQ(c.stack().size(), 4u);
    EXPECT_EQ(c.stack()[0].name, "my");
    EXPECT_EQ(c.stack()[1].name, "");
    EXPECT_EQ(c.stack()[2].name, "");
    EXPECT_EQ(c.stack()[3].name, "h1_a");
    // Matches the lowest entry, so the three above it go as well.
    c.feed("</my>");
    EXPECT_TRUE(c.stack().empty());
}

TEST(LeafChecker, EmptyClosingTagMatchesTheNearestNamelessEntry) {
    gzh::LeafChecker c;
    // "</>" has an empty name, which equals that of the comment. It removes the comment's entry
    // and the b above it.
    c.feed("<a><!-- x --><b></>");
    ASSERT_EQ(c.stack().size(), 1u);
    EXPECT_EQ(c.stack()[0].name, "a");
}

TEST(LeafChecker, DeepStackOfUnclosedTagsKeepsItsResults) {
    // Line breaks that are never closed, then many closing tags that match nothing.
    gzh::LeafChecker c;
    // 50000 line breaks and the span make 50001 entries. Searching the whole stack for each "</p>"
    // would take about 2.5 billion comparisons, so this input also shows whether unmatched tags
    // are handled cheaply.
    c.feed("<span leaf=\"\">" + repeat("<br>", 50000) + repeat("</p>", 50000) + "中文");
    EXPECT_EQ(c.stack().size(), 50001u);
    EXPECT_EQ(c.leaf_depth(), 1u);
    EXPECT_EQ(c.unwrapped().count, 0u);
    // Removes the top entry only. The closing span then matches the lowest entry and clears the
    // rest in one step.
    c.feed("</br>");
    EXPECT_EQ(c.stack().size(), 50000u);
    c.feed("</span>中文");
    EXPECT_TRUE(c.stack().empty());
    EXPECT_EQ(c.leaf_depth(), 0u);
    EXPECT_EQ(c.unwrapped().count, 1u);
}

TEST(LeafChecker, CountsEveryPieceButKeepsFiveExamples) {
    gzh::LeafChecker c;
    // Counts and examples add up over separate feeds. The numbers in the text show that the first
    // five pieces are kept, not the last five.
    for (int i = 0; i < 8; ++i) c.feed("<p>第" + std::to_string(i) + "段</p>");
    EXPECT_EQ(c.unwrapped().count, 8u);
    EXPECT_EQ(c.unwrapped().examples, (Strings{"第0段", "第1段", "第2段", "第3段", "第4段"}));
}

TEST(Validate, InvalidBytesDoNotTrip) {
    // Ends inside a tag with E2 84, the first two bytes of the Kelvin sign, so a reader that looks
    // for the third byte must stop at the end of the input.
    const std::string bad = "<span leaf=\"\">\xFF\xE4\xB8</span>\xE4\xB8\xAD\xFF,\xC4<\xE2\x84";
    const auto r = gzh::validate(bad);
    EXPECT_EQ(r.leaf_count, 1u);
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0], "1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：\xE4\xB8\xAD\xFF,\xC4");
}

TEST(Validate, ExamplesCutOnCharacterBoundaries) {
    std::string html = "<span leaf=\"\">x</span><p>";
    // 40 characters of three bytes each. The cut falls after 24 characters, which is 72 bytes; a
    // cut counted in bytes could split one and leave invalid UTF-8.
    for (int i = 0; i < 40; ++i) html += "中";
    html += "</p>";
    const auto r = gzh::validate(html);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_TRUE(text::is_valid_utf8(r.warnings[0]));
    EXPECT_EQ(r.warnings[0], "1 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：" + repeat("中", 24));
}

TEST(PatternSet, FindsOverlappingPatternsThroughSuffixLinks) {
    static constexpr std::array<std::string_view, 4> words{"he", "she", "his", "hers"};
    // Bit i of the result stands for words[i], so the lowest bit is "he" and the highest "hers".
    static constexpr gzh::PatternSet<4, 16> set{words};
    EXPECT_EQ(set.scan(""), 0u);
    // One pass finds all three: at "she" its ending "he" is a word too, and that shorter match
    // goes on through "r" and "s" to "hers".
    EXPECT_EQ(set.scan("ushers"), 0b1011u);  // she, he, hers
    EXPECT_EQ(set.scan("SHIS"), 0b0100u);    // his, after a failed "sh"
    EXPECT_EQ(set.scan("h e r s"), 0u);
    EXPECT_EQ(set.scan("xhxhe"), 0b0001u);
    // Bytes outside every pattern reset the match, invalid ones included.
    EXPECT_EQ(set.scan("h\xFF"
                       "e s\xFF"
                       "he"),
              0b0001u);
    // The capital I with dot is "i" and a combining dot: it ends a match, so no "his" here.
    EXPECT_EQ(set.scan("h\xC4\xB0s"), 0u);
}

TEST(WrapPreview, PageAroundTheArticle) {
    // Compares the complete page, so any change to the markup or the styles must be made here too.
    // The article is placed inside the content element unchanged, and the title gets a fixed
    // suffix.
    const std::string page = gzh::wrap_preview("<section><span leaf=\"\">正文</span></section>", "草稿");
    EXPECT_EQ(page,
              "<!DOCTYPE html>\n"
              "<html lang=\"zh-CN\">\n"
              "<head>\n"
              "<meta charset=\"utf-8\">\n"
              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
              "<title>草稿 · 预览</title>\n"
              "<style>\n"
              "  body{font-family:-apple-system,'PingFang SC','Microsoft "
              "YaHei',sans-serif;background:#f3f4f6;margin:0;padding:24px;}\n"
              "    #content{max-width:680px;margin:0 auto "
              "24px;background:#fff;padding:28px;border-radius:14px;box-shadow:0 8px 30px -12px rgba(0,0,0,.18);}\n"
              "</style>\n"
              "</head>\n"
              "<body>\n"
              "  <div id=\"content\"><section><span leaf=\"\">正文</span></section></div>\n"
              "</body>\n"
              "</html>");
}

TEST(WrapPreview, TitleIsEscapedAndTheArticleIsNot) {
    const std::string page = gzh::wrap_preview("<b>&amp;</b>", "</title><script>x(\"&\")</script>'");
    EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;x(&quot;&amp;&quot;)&lt;/script&gt;' · 预览</title>\n"),
              std::string::npos);
    // The title is the only place where the word could come from, so finding no opening script tag
    // shows that no unescaped copy of the title is written anywhere in the page.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"content\"><b>&amp;</b></div>"), std::string::npos);
}

TEST(WrapPreview, EmptyTitleAndArticle) {
    // Empty arguments leave the frame whole: the suffix is still written and the content element
    // is present but empty.
    const std::string page = gzh::wrap_preview("", "");
    EXPECT_NE(page.find("<title> · 预览</title>"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"content\"></div>\n</body>\n</html>"), std::string::npos);
    // The page ends with its last tag, without a line break after it.
    EXPECT_EQ(page.back(), '>');
}

}  // namespace

// A scan may go on from one feed into the next; a Chinese character between the two halves of
// a pattern breaks it, even inside a leaf where such text needs no other look.
TEST(LeafChecker, PatternAcrossFeedsIsBrokenByAChineseCharacter) {
    // Finds the rule's index in the table instead of fixing it here, so rules may be reordered.
    // The loop has no bound and needs the pattern to be in the table.
    std::size_t media = 0;
    while (gzh::rules::SUBSTRING_RULES[media].pattern != "@media") ++media;
    // Bit n of patterns_found stands for rule n of the table.
    const std::uint32_t bit = std::uint32_t{1} << media;

    gzh::LeafChecker joined;
    // The pattern is split as "@me" and "dia", and neither half matches alone, so the bit can only
    // come from a scan that keeps its place between feeds.
    joined.feed("<span leaf=\"\">@me");
    joined.feed("dia</span>");
    EXPECT_NE(joined.patterns_found() & bit, 0u);

    gzh::LeafChecker broken;
    // The same two halves with one character fed between them. If the scan skipped that character
    // without resetting, it would join the halves and report a pattern that the text does not
    // contain.
    broken.feed("<span leaf=\"\">@me");
    broken.feed("中");
    broken.feed("dia</span>");
    EXPECT_EQ(broken.patterns_found() & bit, 0u);
}

// Chinese text inside a leaf is passed over in blocks as long as it holds nothing else: one
// ASCII byte, wherever it stands against the blocks and the tag after it, is still read, for
// the punctuation check and for the rules.
TEST(Validate, OneAsciiByteInLeafTextIsFoundAtEveryPosition) {
    std::size_t import = 0;
    while (gzh::rules::SUBSTRING_RULES[import].pattern != "@import") ++import;
    // Taken from the table, so a reworded message does not break this test, which is about
    // positions.
    const std::string import_message(gzh::rules::SUBSTRING_RULES[import].message);
    // Each character has three bytes, so the ASCII byte lands at offset 3 times before. As 3 has
    // no common factor with 8 or 16, the 25 values reach each offset within a block of either
    // size: 3 characters give 9, which is offset 1 of the second eight bytes.
    for (std::size_t before = 0; before <= 24; ++before) {
        // At least one Chinese character, so that the piece is one the checks read.
        for (std::size_t after = 1; after <= 9; ++after) {
            const std::string comma = "<span leaf=\"\">" + repeat("中", before) + "," + repeat("文", after) + "</span>";
            const auto r = gzh::validate(comma);
            ASSERT_EQ(r.warnings.size(), 1u) << before << " " << after;
            EXPECT_TRUE(r.warnings[0].starts_with("1 处正文疑似半角标点")) << before << " " << after;

            // The same positions for a pattern of seven bytes, which may also lie across the edge
            // of a block.
            const std::string rule =
                "<span leaf=\"\">" + repeat("中", before) + "@import" + repeat("文", after) + "</span>";
            EXPECT_EQ(gzh::validate(rule).errors, Strings{import_message}) << before << " " << after;

            // The control: the same leaf without any ASCII text must give an empty report, so the
            // findings above come from the inserted bytes alone.
            const std::string clean = "<span leaf=\"\">" + repeat("中", before + after) + "</span>";
            const auto none = gzh::validate(clean);
            EXPECT_TRUE(none.warnings.empty() && none.errors.empty()) << before << " " << after;
        }
    }
}
