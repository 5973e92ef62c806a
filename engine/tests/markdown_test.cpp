/*
 * Checks the Markdown parser by turning its result into short strings and comparing those with
 * expected ones. A document goes through md::parse, then describe() writes its title line and one
 * line per block, with BlockDescriber choosing the form for each block type and show() quoting the
 * texts. Inline runs take the same route through md::parse_inline. Besides the tables, a slow
 * reference parser is compared with the library on random texts, and very long inputs check that
 * results stay right at size. The line, table row and image address helpers have tables of their
 * own at the end.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markdown/blocks.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace md = quorvel::engine::markdown;
using md::Block;
using md::Inline;

namespace {

// A readable, unambiguous one-line form of texts, runs and blocks, so a whole document can be
// compared as a list of strings and a failure shows exactly what differs.
std::string show(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes are escaped so that a text holding them cannot look like the end
        // of one run and the start of the next. Other bytes, including a carriage return and
        // invalid UTF-8, pass through unchanged, and expected strings must contain them raw.
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

std::string describe(const Inline& run) {
    // The kind is used directly as the index, so this list must keep the order of the Inline kinds
    // and gain an entry whenever a kind is added.
    static constexpr const char* names[] = {"text", "bold", "code", "highlight", "underline", "mark"};
    return std::string(names[run.kind]) + show(run.text);
}

std::string describe(const std::vector<Inline>& runs) {
    std::string out;
    // Each run gets a leading space, which is why expected inline strings start with one and an
    // empty list of runs gives an empty string.
    for (const Inline& run : runs) out += " " + describe(run);
    return out;
}

std::string describe_cells(const std::vector<std::string>& cells) {
    std::string out = "[";
    // The comma goes before each cell but the first, so one empty cell shows as [""] and no cells
    // at all as [].
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + show(cells[i]);
    return out + "]";
}

// Visitor with one overload per block type. std::visit needs a match for each alternative of the
// variant, so a new block type does not compile here until it has its own form.
struct BlockDescriber {
    std::string operator()(const Block::Intro& b) const { return "intro " + show(b.text); }
    std::string operator()(const Block::Heading& b) const { return "h" + std::to_string(b.level) + " " + show(b.text); }
    std::string operator()(const Block::Paragraph& b) const { return "p" + describe(b.runs); }
    std::string operator()(const Block::Tags& b) const { return "tags" + describe(b.runs); }
    std::string operator()(const Block::Quote& b) const { return "quote " + show(b.text); }
    std::string operator()(const Block::Code& b) const { return "code lang=" + show(b.lang) + " " + show(b.code); }
    std::string operator()(const Block::Image& b) const {
        // The word gif appears only when the flag is set, so an expected line without it also
        // asserts that the flag is false.
        return "img alt=" + show(b.alt) + " url=" + show(b.url) + (b.gif ? " gif" : "");
    }
    std::string operator()(const Block::List& b) const {
        return std::string(b.ordered ? "ol " : "ul ") + describe_cells(b.items);
    }
    std::string operator()(const Block::Table& b) const {
        std::string out = "table " + describe_cells(b.header);
        // Each row keeps its own brackets, so rows shorter than the header stay visible instead of
        // looking padded.
        for (const auto& row : b.rows) out += " " + describe_cells(row);
        return out;
    }
    std::string operator()(const Block::Rule&) const { return "rule"; }
};

std::vector<std::string> describe(const md::Document& doc) {
    std::vector<std::string> out;
    // The title line comes first even when there is no title, which keeps a missing title distinct
    // from an empty one and the block lines at fixed positions.
    out.push_back(doc.title ? "title " + show(*doc.title) : "no title");
    for (const Block& b : doc.blocks) out.push_back(std::visit(BlockDescriber{}, b.value));
    return out;
}

// The name is used as a test suffix: ASCII letters, digits and underscores, unique within one
// instantiation. Two instantiations may share a name because their prefixes differ.
struct ParseCase {
    const char* name;
    std::string input;
    std::vector<std::string> expected;  // first line: the title
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Shared by the tables for whole documents, paragraph line breaks, quote line breaks and image
// addresses, so all four go through the full parser and not through a helper.
class ParseTest : public testing::TestWithParam<ParseCase> {};

// Comparing complete lists means that an extra or missing block fails too, not only a wrong text.
TEST_P(ParseTest, GivesDocument) { EXPECT_EQ(describe(md::parse(GetParam().input)), GetParam().expected); }

// Kept as a separate string and joined with +, because a hex escape in a literal runs on over any
// hex digits that follow it.
const std::string BOM = "\xEF\xBB\xBF";

// Some results need a second look. An unclosed front matter still supplies its title, yet its
// lines are parsed again as body: "---\ntitle: Z\nbody" gives title Z, then a rule, then the text.
// With a title already set, a later "# Y" is plain text. "- - -" is a list with the item "- -",
// not a rule. The first line of a list decides whether it is ordered, and later lines may mix
// markers. Only the first quote of a document becomes the intro. Unclosed code fences and tag
// blocks run to the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParseTest,
    testing::Values(
        ParseCase{"Empty", "", {"no title"}}, ParseCase{"BlankLinesOnly", "\n   \n\t\n\xE3\x80\x80\n", {"no title"}},
        ParseCase{"FirstHashLineIsTitleSecondIsText", "# A\n# B", {"title \"A\"", "p text\"# B\""}},
        ParseCase{"TitleIsTrimmed", "#   标题  \n正文", {"title \"标题\"", "p text\"正文\""}},
        ParseCase{"HashWithoutSpaceIsText", "#A", {"no title", "p text\"#A\""}},
        ParseCase{"FrontMatterTitleBeatsHashLine", "---\ntitle: \"X\"\n---\n# Y", {"title \"X\"", "p text\"# Y\""}},
        ParseCase{"FrontMatterQuotesStrippedAfterTrim", "---\n  title:  \" X \"  \n---\n", {"title \" X \""}},
        ParseCase{
            "FrontMatterLaterTitleWins", "---\ntitle: a\nauthor: b\ntitle: c\n---\nx", {"title \"c\"", "p text\"x\""}},
        ParseCase{"FrontMatterOtherLinesIgnored", "---\ndate: 2024\n---\n# T", {"title \"T\""}},
        ParseCase{
            "UnclosedFrontMatterIsBody", "---\ntitle: Z\nbody", {"title \"Z\"", "rule", "p text\"title: Z\\nbody\""}},
        ParseCase{"FrontMatterMustStartOnFirstLine",
                  "x\n---\ntitle: Z\n---",
                  {"no title", "p text\"x\"", "rule", "p text\"title: Z\"", "rule"}},
        ParseCase{"ByteOrderMarkBeforeFrontMatter",
                  BOM + "---\ntitle: 标题\n---\n正文",
                  {"title \"标题\"", "p text\"正文\""}},
        ParseCase{"ByteOrderMarkBeforeTitle", BOM + "# 标题\n正文", {"title \"标题\"", "p text\"正文\""}},
        ParseCase{"OnlyOneByteOrderMarkDropped", BOM + BOM + "# x", {"no title", "p text\"" + BOM + "# x\""}},
        ParseCase{"ByteOrderMarkInsideIsKept", "a" + BOM, {"no title", "p text\"a" + BOM + "\""}},
        ParseCase{"CrLfLines", "# T\r\nline\r\n\r\nnext\r\n", {"title \"T\"", "p text\"line\"", "p text\"next\""}},
        ParseCase{"LoneCarriageReturnIsWhiteSpace", "a\rb", {"no title", "p text\"a\rb\""}},
        ParseCase{"ParagraphKeepsInnerIndentDropsTrailing", "a  \n  b\t\n", {"no title", "p text\"a\\n  b\""}},
        ParseCase{"ParagraphIsTrimmedAsAWhole", "   a\nb", {"no title", "p text\"a\\nb\""}},
        ParseCase{
            "Headings", "## 二级\n### 三级\n##  多空格 ", {"no title", "h2 \"二级\"", "h3 \"三级\"", "h2 \"多空格\""}},
        ParseCase{"HeadingKeepsMarks", "## **重点**", {"no title", "h2 \"**重点**\""}},
        ParseCase{"DeepHeadingIsText", "####  标题", {"no title", "p text\"####  标题\""}},
        ParseCase{"HeadingNeedsSpace", "##x\n##", {"no title", "p text\"##x\\n##\""}},
        ParseCase{"Rules", "---\n***\n___", {"no title", "rule", "rule", "rule"}},
        ParseCase{"NotRules", "----\n\n- - -", {"no title", "p text\"----\"", "ul [\"- -\"]"}},
        ParseCase{"RuleEndsParagraph", "a\n---\nb", {"no title", "p text\"a\"", "rule", "p text\"b\""}},
        ParseCase{"UnclosedFenceTakesTheRest", "```js\n\na\n\nb", {"no title", "code lang=\"js\" \"a\\n\\nb\""}},
        ParseCase{"FenceOnLastLine", "text\n```", {"no title", "p text\"text\"", "code lang=\"\" \"\""}},
        ParseCase{"FenceClosedAndLinesKeptUntrimmed",
                  "```  py \n  x = 1  \n\n  ```  \nafter",
                  {"no title", "code lang=\"py\" \"  x = 1  \\n\"", "p text\"after\""}},
        ParseCase{"MarkersInsideCodeAreCode",
                  "```\n# t\n<!-- c -->\n" + std::string(md::TAGS_START) + "\n```",
                  {"no title", "code lang=\"\" \"# t\\n<!-- c -->\\n" + std::string(md::TAGS_START) + "\""}},
        ParseCase{"ImageWithoutBracketParenIsDropped",
                  "段落\n![cover\n下一段",
                  {"no title", "p text\"段落\"", "p text\"下一段\""}},
        ParseCase{"ImageGifUpperCase", "![a](x.GIF)", {"no title", "img alt=\"a\" url=\"x.GIF\" gif"}},
        ParseCase{"ImageTrailingParensRemoved", "![a](x.png))", {"no title", "img alt=\"a\" url=\"x.png\""}},
        ParseCase{"ImageEmpty", "![](", {"no title", "img alt=\"\" url=\"\""}},
        ParseCase{"ImageRestOfLineIsUrl",
                  "![a](b.png \"t\") tail",
                  {"no title", "img alt=\"a\" url=\"b.png \\\"t\\\") tail\""}},
        ParseCase{"ImageGifDataUrl",
                  "![动图](data:image/gif;base64,R0lGODlh)",
                  {"no title", "img alt=\"动图\" url=\"data:image/gif;base64,R0lGODlh\" gif"}},
        ParseCase{"ImagePngDataUrl",
                  "![图](data:image/png;base64,iVBO)",
                  {"no title", "img alt=\"图\" url=\"data:image/png;base64,iVBO\""}},
        ParseCase{"ListOfMixedBullets", "- a\n2. b\n* c", {"no title", "ul [\"a\",\"b\",\"c\"]"}},
        ParseCase{"OrderedListDecidedByFirstLine", "1. 一\n- 二\n+ 三", {"no title", "ol [\"一\",\"二\",\"三\"]"}},
        ParseCase{"ListItemsKeepMarksAndInnerSpaces", "-  **a** ", {"no title", "ul [\" **a**\"]"}},
        ParseCase{
            "NotListItems", "1.x\n12. x\n10. 第十项\n1) y", {"no title", "p text\"1.x\\n12. x\\n10. 第十项\\n1) y\""}},
        ParseCase{"ListEndsAtOtherLine", "- a\ntext\n- b", {"no title", "ul [\"a\"]", "p text\"text\"", "ul [\"b\"]"}},
        ParseCase{"IndentedListLines", "  - a\n    - b", {"no title", "ul [\"a\",\"b\"]"}},
        ParseCase{"IntroThenQuote",
                  "> 引言\n> 第二行\n\n正文\n\n> 再引",
                  {"no title", "intro \"引言第二行\"", "p text\"正文\"", "quote \"再引\""}},
        ParseCase{"FirstQuoteAnywhereIsIntro", "正文\n> 引\n> 再", {"no title", "p text\"正文\"", "intro \"引再\""}},
        ParseCase{"EmptyQuoteIsKept", ">", {"no title", "intro \"\""}},
        ParseCase{"QuoteDropsOneSpaceOnly", "> a\n>  b\n>\n>c", {"no title", "intro \"a\\n b\\n\\nc\""}},
        ParseCase{"QuoteLeadingEmptyLinesVanish", ">\n>\n> a", {"no title", "intro \"a\""}},
        ParseCase{"NestedQuoteMarksStayText", ">> a\n> > b", {"no title", "intro \"> a\\n> b\""}},
        ParseCase{"QuoteEndsAtOtherLine", "> q\nafter", {"no title", "intro \"q\"", "p text\"after\""}},
        ParseCase{"Table", "| a | b |\n|---|:-:|\n| 1 | 2 |", {"no title", "table [\"a\",\"b\"] [\"1\",\"2\"]"}},
        ParseCase{"SeparatorOnlyTableYieldsNothing", "| --- |", {"no title"}},
        ParseCase{"TableRaggedRowsNotPadded",
                  "|a|b|c|\n|1|\n| x | |",
                  {"no title", "table [\"a\",\"b\",\"c\"] [\"1\"] [\"x\",\"\"]"}},
        ParseCase{"TableEndsAtOtherLine", "|a|b|\ntext", {"no title", "table [\"a\",\"b\"]", "p text\"text\""}},
        ParseCase{"SingleBarIsText", "|", {"no title", "p text\"|\""}},
        ParseCase{"SingleBarContinuesTable", "|a|\n|", {"no title", "table [\"a\"]"}},
        ParseCase{"TagBlock",
                  std::string(md::TAGS_START) + "\n\\#效率　\\#写作\n" + std::string(md::TAGS_END),
                  {"no title", "tags text\"#效率　#写作\""}},
        ParseCase{"TagBlockLinesTrimmedAndJoined",
                  "正文\n" + std::string(md::TAGS_START) + "\n  a  \n\n**b**\n" + std::string(md::TAGS_END) + "\n后文",
                  {"no title", "p text\"正文\"", "tags text\"a\\n\" bold\"b\"", "p text\"后文\""}},
        ParseCase{"EmptyTagBlockYieldsNothing",
                  std::string(md::TAGS_START) + "\n \n" + std::string(md::TAGS_END),
                  {"no title"}},
        ParseCase{"UnclosedTagBlockTakesTheRest",
                  std::string(md::TAGS_START) + "\n#a\n## b",
                  {"no title", "tags text\"#a\\n## b\""}},
        ParseCase{"Comments",
                  "a\n<!-- note -->\nb\n<!-->\n" + std::string(md::TAGS_END) + "\nc",
                  {"no title", "p text\"a\"", "p text\"b\"", "p text\"c\""}},
        ParseCase{"CommentOpenerAloneIsText", "<!--", {"no title", "p text\"<!--\""}},
        ParseCase{"OtherMarkupIsText", "<div>x</div>", {"no title", "p text\"<div>x</div>\""}},
        ParseCase{"HashLineAfterFrontMatterWithoutTitle", "---\na: b\n---\n# T\n## S", {"title \"T\"", "h2 \"S\""}}),
    [](const testing::TestParamInfo<ParseCase>& param_info) { return std::string(param_info.param.name); });

// A line break inside a paragraph: between two Chinese characters (or full-width punctuation)
// the lines join directly; anywhere else the line feed stays, and shows as a space.
INSTANTIATE_TEST_SUITE_P(
    LineBreaks, ParseTest,
    testing::Values(
        ParseCase{"ChineseJoinsChinese", "中文\n写作", {"no title", "p text\"中文写作\""}},
        ParseCase{"ExtensionAJoins", "\xE3\x90\x80\n\xE3\x90\x81", {"no title", "p text\"\xE3\x90\x80\xE3\x90\x81\""}},
        ParseCase{"FullStopJoinsChinese", "第一句。\n第二句", {"no title", "p text\"第一句。第二句\""}},
        ParseCase{"ChineseJoinsFullWidthParen", "说明\n（注）", {"no title", "p text\"说明（注）\""}},
        ParseCase{"FullWidthCommaJoins", "甲，\n乙！\n丙", {"no title", "p text\"甲，乙！丙\""}},
        ParseCase{"LatinWordsKeepTheLineFeed", "hello\nworld", {"no title", "p text\"hello\\nworld\""}},
        ParseCase{"ChineseThenLatinKeepsIt", "中文\nAI", {"no title", "p text\"中文\\nAI\""}},
        ParseCase{"LatinThenChineseKeepsIt", "AI\n中文", {"no title", "p text\"AI\\n中文\""}},
        ParseCase{"DigitKeepsIt", "第3\n章", {"no title", "p text\"第3\\n章\""}},
        ParseCase{"CurlyQuoteKeepsIt", "他说\u201c\n好", {"no title", "p text\"他说\u201c\\n好\""}},
        ParseCase{"IndentedNextLineKeepsIt", "中文\n  写作", {"no title", "p text\"中文\\n  写作\""}},
        ParseCase{"TrailingSpaceIsTrimmedFirst", "中文 \xE3\x80\x80\n写作", {"no title", "p text\"中文写作\""}},
        ParseCase{"CarriageReturnLines", "中文\r\n写作\r\n", {"no title", "p text\"中文写作\""}},
        ParseCase{"ManyLines", "一\n二\nthree\n四\n五", {"no title", "p text\"一二\\nthree\\n四五\""}},
        ParseCase{"MarkAcrossTheBreak", "**粗\n体**", {"no title", "p bold\"粗体\""}},
        ParseCase{"InvalidByteKeepsIt", "中\xE4\xB8\n文", {"no title", "p text\"中\xE4\xB8\\n文\""}},
        ParseCase{"BlankLineStillSeparates", "中文\n\n写作", {"no title", "p text\"中文\"", "p text\"写作\""}}),
    [](const testing::TestParamInfo<ParseCase>& param_info) { return std::string(param_info.param.name); });

// The lines of a quote (the intro and the later ones) join by the same rule as a paragraph's.
INSTANTIATE_TEST_SUITE_P(
    QuoteLineBreaks, ParseTest,
    testing::Values(
        ParseCase{"IntroChineseJoins", "> 诗一行\n> 诗二行", {"no title", "intro \"诗一行诗二行\""}},
        ParseCase{"LaterQuoteChineseJoins",
                  "> 引\n\n> 诗一行\n> 诗二行",
                  {"no title", "intro \"引\"", "quote \"诗一行诗二行\""}},
        ParseCase{"FullStopJoins", "> 第一句。\n> 第二句", {"no title", "intro \"第一句。第二句\""}},
        ParseCase{"LatinWordsKeepTheLineFeed", "> hello\n> world", {"no title", "intro \"hello\\nworld\""}},
        ParseCase{"ChineseThenLatinKeepsIt", "> 中文\n> AI", {"no title", "intro \"中文\\nAI\""}},
        ParseCase{"EmptyQuoteLineKeepsBoth", "> 诗一行\n>\n> 诗二行", {"no title", "intro \"诗一行\\n\\n诗二行\""}},
        ParseCase{"IndentedNextLineKeepsIt", "> 诗一行\n>   诗二行", {"no title", "intro \"诗一行\\n  诗二行\""}},
        ParseCase{
            "TrailingSpaceIsTrimmedFirst", "> 诗一行 \xE3\x80\x80\n> 诗二行", {"no title", "intro \"诗一行诗二行\""}},
        ParseCase{"CarriageReturnLines", "> 诗一行\r\n> 诗二行\r\n", {"no title", "intro \"诗一行诗二行\""}},
        ParseCase{"ManyLines", "> 一\n> 二\n> three\n> 四", {"no title", "intro \"一二\\nthree\\n四\""}},
        ParseCase{"MarkAcrossTheBreak", "> **粗\n> 体**", {"no title", "intro \"**粗体**\""}}),
    [](const testing::TestParamInfo<ParseCase>& param_info) { return std::string(param_info.param.name); });

// An optional title after the image address is not part of it.
INSTANTIATE_TEST_SUITE_P(
    ImageAddresses, ParseTest,
    testing::Values(
        ParseCase{"DoubleQuotedTitle", "![a](x.png \"标题\")", {"no title", "img alt=\"a\" url=\"x.png\""}},
        ParseCase{"SingleQuotedTitle", "![a](x.png 'title')", {"no title", "img alt=\"a\" url=\"x.png\""}},
        ParseCase{"TitleAfterTabsAndSpaces", "![a](x.png \t \"t\" )", {"no title", "img alt=\"a\" url=\"x.png\""}},
        ParseCase{"TitleWithQuotesAndSpaces", "![a](x.png \"a \"b\" c\")", {"no title", "img alt=\"a\" url=\"x.png\""}},
        ParseCase{"AddressWithSpaceKeptBeforeTitle",
                  "![a](my pic.png \"t\")",
                  {"no title", "img alt=\"a\" url=\"my pic.png\""}},
        ParseCase{"AddressWithSpaceAndNoTitle", "![a](my pic.png)", {"no title", "img alt=\"a\" url=\"my pic.png\""}},
        ParseCase{"GifWithTitle", "![动图](x.gif \"动\")", {"no title", "img alt=\"动图\" url=\"x.gif\" gif"}},
        ParseCase{"DataUrlWithTitle",
                  "![图](data:image/gif;base64,R0lG \"t\")",
                  {"no title", "img alt=\"图\" url=\"data:image/gif;base64,R0lG\" gif"}},
        ParseCase{
            "QuoteWithoutSpaceIsAddress", "![a](x.png\"t\")", {"no title", "img alt=\"a\" url=\"x.png\\\"t\\\"\""}},
        ParseCase{"UnclosedTitleIsAddress", "![a](x.png \"t)", {"no title", "img alt=\"a\" url=\"x.png \\\"t\""}},
        ParseCase{"MismatchedQuotesAreAddress", "![a](x.png \"t')", {"no title", "img alt=\"a\" url=\"x.png \\\"t'\""}},
        ParseCase{"LoneQuoteIsAddress", "![a](x.png \")", {"no title", "img alt=\"a\" url=\"x.png \\\"\""}},
        ParseCase{"TitleOnly", "![a]( \"t\")", {"no title", "img alt=\"a\" url=\"\""}},
        ParseCase{"QueryGif", "![a](x.gif?v=1)", {"no title", "img alt=\"a\" url=\"x.gif?v=1\" gif"}}),
    [](const testing::TestParamInfo<ParseCase>& param_info) { return std::string(param_info.param.name); });

// The expected text is in the output form of describe(), with a space before each run. A backslash
// in the input is therefore written twice in the input literal and four times in the expected one.
struct InlineCase {
    const char* name;
    std::string input;
    std::string expected;  // describe() of the runs
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }

class InlineTest : public testing::TestWithParam<InlineCase> {};

// parse_inline is called directly here, without the line joining and trimming that a paragraph
// gets from the block parser.
TEST_P(InlineTest, GivesRuns) { EXPECT_EQ(describe(md::parse_inline(GetParam().input)), GetParam().expected); }

// Scanning goes from left to right and the first opener with a closer wins; what lies inside is
// not parsed again, so "**a ==b== c**" is one bold run. Escapes work only outside runs: "\*x\*"
// gives the text *x*, while "**a\*b**" keeps its backslash. Four stars are an empty bold run, but
// "===" is too short to open and close and stays text. An opener without a closer becomes text,
// and scanning goes on behind it, so "**a~~b~~" still finds its mark.
INSTANTIATE_TEST_SUITE_P(
    Runs, InlineTest,
    testing::Values(
        InlineCase{"Empty", "", ""}, InlineCase{"PlainText", "纯文本", " text\"纯文本\""},
        InlineCase{"UnclosedBold", "a**b", " text\"a**b\""},
        InlineCase{"BoldThenText", "**b**c", " bold\"b\" text\"c\""},
        InlineCase{"TextBoldText", "前**中**后", " text\"前\" bold\"中\" text\"后\""},
        InlineCase{"EmptyBold", "****", " bold\"\""}, InlineCase{"ThreeStarsOpen", "***a**", " bold\"*a\""},
        InlineCase{"MarksDoNotNest", "**a ==b== c**", " bold\"a ==b== c\""},
        InlineCase{"Highlight", "==h==", " highlight\"h\""},
        InlineCase{"UnderlinePluses", "++下划线++", " underline\"下划线\""},
        InlineCase{"UnderlineTag", "<u>下划线</u>", " underline\"下划线\""},
        InlineCase{"EmptyUnderlineTag", "<u></u>", " underline\"\""},
        InlineCase{"UnclosedUnderlineTag", "<u>x", " text\"<u>x\""},
        InlineCase{"UpperCaseTagIsText", "<U>x</U>", " text\"<U>x</U>\""}, InlineCase{"Mark", "~~m~~", " mark\"m\""},
        InlineCase{"LoneBacktick", "a`b", " text\"a`b\""}, InlineCase{"TrailingBacktick", "ab`", " text\"ab`\""},
        InlineCase{"EmptyCode", "``", " code\"\""}, InlineCase{"Code", "a `c` b", " text\"a \" code\"c\" text\" b\""},
        InlineCase{"CodeBeforeMarks", "`**`**", " code\"**\" text\"**\""},
        InlineCase{"CodeIsVerbatim", "`\\*`", " code\"\\\\*\""}, InlineCase{"EscapedStars", "\\*x\\*", " text\"*x*\""},
        InlineCase{"EscapedBacktick", "\\`x`", " text\"`x`\""}, InlineCase{"EscapedHash", "\\#标签", " text\"#标签\""},
        InlineCase{"BackslashBeforeLetter", "\\a", " text\"\\\\a\""},
        InlineCase{"BackslashBeforeCjk", "\\中", " text\"\\\\中\""},
        InlineCase{"TrailingBackslash", "x\\", " text\"x\\\\\""},
        InlineCase{"EscapedBackslash", "\\\\**b**", " text\"\\\\\" bold\"b\""},
        InlineCase{"EscapeInsideRunIsVerbatim", "**a\\*b**", " bold\"a\\\\*b\""},
        InlineCase{"SingleStarAndUnderscoreAreText", "*a* _b_", " text\"*a* _b_\""},
        InlineCase{"LinksAreText", "[a](b)", " text\"[a](b)\""},
        InlineCase{"UnclosedThenClosedOtherMark", "**a~~b~~", " text\"**a\" mark\"b\""},
        InlineCase{"UnclosedTagThenPluses", "<u>a ++x++", " text\"<u>a \" underline\"x\""},
        InlineCase{"RunSpansLines", "**a\nb**", " bold\"a\\nb\""},
        InlineCase{"StarAfterOpenerIsContent", "*** b**", " bold\"* b\""},
        InlineCase{"ThreeMarksOnly", "===", " text\"===\""},
        InlineCase{"InvalidBytePassesThrough", "a\xFF**b**", " text\"a\xFF\" bold\"b\""}),
    [](const testing::TestParamInfo<InlineCase>& param_info) { return std::string(param_info.param.name); });

// A direct reading of the inline rules, one character at a time, with every closing search
// done afresh. It is quadratic on bad input, which is why the library does not use it.
std::vector<Inline> reference_parse_inline(std::string_view s) {
    std::vector<Inline> runs;
    // Collects plain text until a run is emitted or the input ends, so neighbouring characters
    // form one text run instead of many.
    std::string buffer;
    auto emit = [&](Inline::Kind kind, std::string_view content) {
        // Pending text must be written before the new run, or the order of the source would be
        // lost. The exchange also empties the buffer, so the same text cannot be emitted twice.
        if (!buffer.empty()) runs.push_back({Inline::Text, std::exchange(buffer, {})});
        // The content may be empty; "****" and "``" still produce a run.
        runs.push_back({kind, std::string(content)});
    };
    // The four ranges are the ASCII punctuation characters: ! to /, : to @, [ to ` and { to ~.
    // Bytes of a multi-byte character fall outside them whether char is signed or not, so a
    // backslash before a Chinese character stays a backslash.
    auto punct = [](char c) {
        return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
               (c >= 0x7B && c <= 0x7E);
    };
    // Counts characters, not bytes, up to the end of the text. Doing this again at each possible
    // opener is part of what makes this version quadratic.
    auto chars_from = [&](std::size_t i) { return quorvel::engine::text::char_count(s.substr(i)); };
    std::size_t i = 0;
    while (i < s.size()) {
        // Must come before the tests for openers, otherwise "\*" or "\`" could still start a run.
        // A backslash at the very end has nothing to escape and is copied as text. In "\\**b**"
        // the first backslash uses up the second, so the stars after them do open a bold run.
        if (s[i] == '\\' && i + 1 < s.size() && punct(s[i + 1])) {
            buffer += s[i + 1];
            i += 2;
            continue;
        }
        // Code is tried before the paired marks, and its content is skipped as a whole: "`**`**"
        // gives the code "**" and leaves two stars with no closer, which become text.
        if (s[i] == '`' && i + 1 < s.size()) {
            // The search ignores backslashes, so the next backtick closes the code even when a
            // backslash stands before it, and the content is taken as written.
            const std::size_t close = s.find('`', i + 1);
            if (close != std::string_view::npos) {
                emit(Inline::Code, s.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
        }
        // A continue inside the inner loop would only move on to the next mark, so this flag
        // carries the success out to the outer loop.
        bool done = false;
        for (auto [mark, kind] : {std::pair{'*', Inline::Bold}, std::pair{'=', Inline::Highlight},
                                  std::pair{'+', Inline::Underline}, std::pair{'~', Inline::Mark}}) {
            // Four characters is the shortest possible run, two marks to open and two to close, so
            // with less text left a search could not succeed.
            if (s[i] != mark || i + 1 >= s.size() || s[i + 1] != mark || chars_from(i) < 4) continue;
            // Searching starts behind the opener, so its own characters cannot serve as the
            // closer. For "***a**" the opener is at 0 and the search from 2 finds the pair at 4,
            // which leaves "*a" as the content.
            const std::size_t close = s.find(std::string(2, mark), i + 2);
            if (close != std::string_view::npos) {
                emit(kind, s.substr(i + 2, close - i - 2));
                i = close + 2;
                done = true;
            }
            // A character can equal only one of the marks, so the others need no test. Without a
            // closer, only the first mark character is copied below, and the next round starts at
            // the second one.
            break;
        }
        if (done) continue;
        // The tag is matched in lower case only, and seven characters is its shortest complete
        // form, "<u></u>".
        if (s.substr(i).starts_with("<u>") && chars_from(i) >= 7) {
            const std::size_t close = s.find("</u>", i + 3);
            if (close != std::string_view::npos) {
                emit(Inline::Underline, s.substr(i + 3, close - i - 3));
                // Skips the four characters of the closing tag, which belong to no run.
                i = close + 4;
                continue;
            }
        }
        // Copies one whole character, or the invalid bytes that decode reports as one step,
        // without changing them. The loop relies on this length being at least one, as otherwise
        // it would not advance.
        const std::size_t len = quorvel::engine::text::decode(s, i).len;
        buffer.append(s.substr(i, len));
        i += len;
    }
    // Text after the last run is still in the buffer. Empty input leaves it empty, so the result
    // is an empty list and not one empty text run.
    if (!buffer.empty()) runs.push_back({Inline::Text, buffer});
    return runs;
}

TEST(InlineWhole, AgreesWithDirectReadingOnRandomTexts) {
    // Single marks, half tags, backslashes and broken UTF-8 stand beside complete marks, so that
    // joining pieces often yields openers without closers, longer rows of marks and escapes in odd
    // places. "\xE4\xB8" is a three-byte character that lacks its last byte.
    const std::vector<std::string> pieces = {"*", "**", "=", "==", "+", "~", "~~", "<u>", "</u>", "<",       "u",
                                             ">", "/",  "`", "\\", "a", " ", "中", "\n",  "\xFF", "\xE4\xB8"};
    // The seed is fixed and the C++ standard defines the output of mt19937, so each run tests the
    // same texts and a failure can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        // From 0 to 15 pieces, so the empty text is among the inputs.
        const int n = static_cast<int>(rng() % 16);
        for (int k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
        // Stops at the first difference instead of reporting thousands; show() prints the text in
        // a form that can be turned into a table case.
        ASSERT_EQ(describe(md::parse_inline(s)), describe(reference_parse_inline(s))) << show(s);
    }
}

// Inputs that made every "<u>" search to the end of the paragraph. They must give the same
// runs as the plain rules; the work they cost is measured separately, not asserted here.
TEST(InlineWhole, ManyUnclosedUnderlineTagsStayText) {
    // The last unit never completes a closing tag, because each "</u" is followed by "<" or by the
    // end of the text.
    for (const std::string unit : {"<u>", "<u>a", "<u>中", "</u"}) {
        std::string s;
        for (int k = 0; k < 50000; ++k) s += unit;
        const auto runs = md::parse_inline(s);
        ASSERT_EQ(runs.size(), 1u) << unit;
        // A single run equal to the whole input also shows that the failed openers and the text
        // around them are merged, not split at each "<u>".
        EXPECT_EQ(runs[0], (Inline{Inline::Text, s})) << unit;
    }
}

// The opposite of the test above: the closer does exist, but only at the very end, behind 30000
// openers.
TEST(InlineWhole, UnclosedOpenersBeforeOneCloser) {
    std::string s;
    for (int k = 0; k < 30000; ++k) s += "<u>";
    s += "x</u>";
    const auto runs = md::parse_inline(s);
    ASSERT_EQ(runs.size(), 1u);
    // The first opener takes everything up to the closer.
    EXPECT_EQ(runs[0].kind, Inline::Underline);
    // Three characters of opener and four of closer are removed. The input has 90005 bytes, so the
    // content is 89998: the other 29999 openers and the "x".
    EXPECT_EQ(runs[0].text.size(), s.size() - 3 - 4);
}

TEST(InlineWhole, LongStarRun) {
    const std::string stars(100001, '*');
    const auto runs = md::parse_inline(stars);
    // 25000 empty bold runs eat 100000 stars; the last star is text.
    ASSERT_EQ(runs.size(), 25001u);
    // Runs without content are kept in the result and not dropped, even when thousands of them
    // follow each other.
    EXPECT_EQ(runs.front(), (Inline{Inline::Bold, ""}));
    EXPECT_EQ(runs.back(), (Inline{Inline::Text, "*"}));
}

TEST(ParseWhole, ThousandsOfQuoteLines) {
    std::string input;
    // Line k starts with k % 50 + 1 markers, so the depth climbs from 1 to 50 and starts again.
    // Since each line begins with ">", they all belong to one quote block.
    for (int k = 0; k < 20000; ++k) input += std::string(static_cast<std::size_t>(k % 50 + 1), '>') + " q\n";
    const md::Document doc = md::parse(input);
    ASSERT_EQ(doc.blocks.size(), 1u);
    // get_if gives null for another block type, so a wrong type fails the next assertion before
    // the pointer is used.
    const auto* intro = std::get_if<Block::Intro>(&doc.blocks[0].value);
    ASSERT_NE(intro, nullptr);
    // One marker and one space after it are removed per line: "> q" becomes "q", ">> q" becomes ">
    // q" and ">>> q" becomes ">> q".
    EXPECT_TRUE(intro->text.starts_with("q\n> q\n>> q"));
}

TEST(ParseWhole, LongNestedQuoteLine) {
    const std::string line(200000, '>');
    const md::Document doc = md::parse(line + " 深\n");
    ASSERT_EQ(doc.blocks.size(), 1u);
    // Only the first marker goes. The character behind it is another ">", so no space is removed
    // there and the one before the last character stays.
    EXPECT_EQ(std::get<Block::Intro>(doc.blocks[0].value).text, std::string(199999, '>') + " 深");
}

TEST(ParseWhole, EveryTextIsValidUtf8ForValidInput) {
    // One input with a title and each block type except the rule and the later quote, all holding
    // Chinese text, so that cutting a character in half anywhere would show up.
    const std::string input =
        "---\ntitle: \"标题\"\n---\n## 小节 **粗**\n> 引言　\n正文**重点**和==高亮==，`代码`\n"
        "- 项一\n1. 项二\n| 表 | 格 |\n![图](a.gif)\n```\n代码\n```\n" +
        std::string(md::TAGS_START) + "\n\\#标签\n" + std::string(md::TAGS_END);
    const md::Document doc = md::parse(input);
    // Must stop the test on failure, since the next line reads the title without asking again.
    ASSERT_TRUE(doc.title);
    EXPECT_TRUE(quorvel::engine::text::is_valid_utf8(*doc.title));
    // describe() adds only ASCII around the texts, so an invalid line means that the parser itself
    // returned broken text. This also reaches fields such as the image's alt text and the table
    // cells.
    for (const std::string& line : describe(doc)) EXPECT_TRUE(quorvel::engine::text::is_valid_utf8(line)) << line;
    // Heading, intro, paragraph, list, table, image, code and tags make eight. The front matter
    // title is not a block, and the two list lines count as one.
    EXPECT_EQ(doc.blocks.size(), 8u);
}

TEST(ParseWhole, InvalidBytesPassThrough) {
    // The hash line supplies the title although text comes before it, and it also separates the
    // two pieces of text. They stay two paragraphs, with their broken bytes unchanged.
    const md::Document doc = md::parse("\xFF\xFE\n# \xC3\n\xE4\xB8");
    EXPECT_EQ(describe(doc), (std::vector<std::string>{"title \"\xC3\"", "p text\"\xFF\xFE\"", "p text\"\xE4\xB8\""}));
}

// The line is passed on its own, without the line splitting and grouping done by the document
// parser.
struct ListItemCase {
    std::string line;
    bool item;
};

void PrintTo(const ListItemCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ListItemTest : public testing::TestWithParam<ListItemCase> {};

TEST_P(ListItemTest, Recognises) {
    EXPECT_EQ(md::is_list_item(GetParam().line), GetParam().item) << show(GetParam().line);
}

// A marker is "-", "*" or "+", or one ASCII digit with a dot, and a plain space must follow; a tab
// does not count. White space before it is skipped, including the ideographic space. "- " with
// nothing behind it is an item, but "-" is not, so trimming the end of the line before this test
// would change the answer. "10. x" fails because of its second digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, ListItemTest,
    testing::Values(ListItemCase{"- a", true}, ListItemCase{"* a", true}, ListItemCase{"+ a", true},
                    ListItemCase{"- ", true}, ListItemCase{"  - a", true}, ListItemCase{"\xE3\x80\x80- a", true},
                    ListItemCase{"1. x", true}, ListItemCase{"0. ", true}, ListItemCase{"-a", false},
                    ListItemCase{"-", false}, ListItemCase{"1.x", false}, ListItemCase{"12. x", false},
                    ListItemCase{"10. x", false}, ListItemCase{"1)", false}, ListItemCase{"1.", false},
                    ListItemCase{"1.\tx", false}, ListItemCase{"", false}, ListItemCase{"１. x", false}));

// Holds the expected cells together with the answer to whether those cells form a separator row.
struct RowCase {
    std::string line;
    std::vector<std::string> cells;
    bool separator;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class TableRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(TableRowTest, Splits) {
    // The separator test works on cells that are already split and trimmed, so it is given the
    // output of the first function and not the raw line.
    const auto cells = md::split_table_row(GetParam().line);
    EXPECT_EQ(cells, GetParam().cells) << show(GetParam().line);
    EXPECT_EQ(md::detail::is_separator_row(cells), GetParam().separator) << show(GetParam().line);
}

// Bars at both ends are removed first, however many there are, and only then is the rest split and
// trimmed. So "|a||" gives one cell, while "| a | |" gives two, because the space shields the
// inner bar. A backslash does not protect a bar. A separator row holds nothing but dashes, colons
// and spaces, and an empty cell counts as one, so "||" is a separator as well.
INSTANTIATE_TEST_SUITE_P(Rows, TableRowTest,
                         testing::Values(RowCase{"| a | b |", {"a", "b"}, false}, RowCase{"|a||", {"a"}, false},
                                         RowCase{"| a | |", {"a", ""}, false}, RowCase{"|a\\|b|", {"a\\", "b"}, false},
                                         RowCase{"||a|", {"a"}, false}, RowCase{"|---|:---:|", {"---", ":---:"}, true},
                                         RowCase{"| : - : |", {": - :"}, true}, RowCase{"| |", {""}, true},
                                         RowCase{"||", {""}, true}, RowCase{"|", {""}, true},
                                         RowCase{"|\xE3\x80\x80表\xE3\x80\x80|", {"表"}, false},
                                         RowCase{"|-x-|", {"-x-"}, false}));

// The address is given as it stands in the document after the title and closing parentheses have
// been removed.
struct GifCase {
    std::string url;
    bool gif;
};

void PrintTo(const GifCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class GifUrlTest : public testing::TestWithParam<GifCase> {};

TEST_P(GifUrlTest, Recognises) { EXPECT_EQ(md::detail::is_gif_url(GetParam().url), GetParam().gif) << GetParam().url; }

// Letter case does not matter for either form. A data address counts only when its media type is
// exactly image/gif and a ";" or "," follows: "data:image/gifs;base64,x" has a longer type,
// "data:image/gif" ends too early, and a matching name in a later parameter is ignored. For other
// addresses the file name must end in ".gif", so "x.png?f=.gif" is not a GIF.
INSTANTIATE_TEST_SUITE_P(
    Urls, GifUrlTest,
    testing::Values(GifCase{"a.gif", true}, GifCase{"https://x/a.GiF", true}, GifCase{"a.gifx", false},
                    GifCase{"a.png", false}, GifCase{"", false}, GifCase{"data:image/gif;base64,R0lGODlh", true},
                    GifCase{"DATA:IMAGE/GIF;BASE64,R0lG", true}, GifCase{"data:image/gif,GIF89a", true},
                    GifCase{"data:image/png;base64,iVBO", false}, GifCase{"data:image/gifs;base64,x", false},
                    GifCase{"data:text/plain;name=image/gif,x", false}, GifCase{"data:image/gif", false},
                    GifCase{"qv-image://gif", false},
                    // The file name ends at the query or the fragment.
                    GifCase{"x.gif?v=1", true}, GifCase{"x.GIF#a", true}, GifCase{"x.gif?", true},
                    GifCase{"https://e.x/a.gif?w=1#f", true}, GifCase{"x.png?f=.gif", false},
                    GifCase{"x.png#.gif", false}, GifCase{"x?.gif", false}));

}  // namespace
