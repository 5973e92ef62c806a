// Properties of the article pipeline over a generated corpus, in every built-in theme: the
// markup is well formed, stays valid UTF-8, never trips the validator on its own, and the
// tag walker agrees with a plain reference walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gzh/leaf_checker.hpp"
#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"
#include "quorvel/engine/theme.hpp"

namespace gzh = quorvel::engine::gzh;
namespace text = quorvel::engine::text;
namespace th = quorvel::engine::theme;

namespace {

// splitmix64: small, deterministic, good enough to mix a corpus.
struct Rng {
    // Advances by a fixed step on every draw, so one seed repeats one sequence; two Rng objects
    // share nothing, which lets a test vary the options without changing its documents.
    std::uint64_t state;
    // Steps the state first and then mixes a copy, so the mixing never feeds back into the state.
    // The unsigned arithmetic wraps, as the algorithm needs.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must not be zero, since the remainder by zero is undefined.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // True for the draws 0 to percent - 1: chance(15) holds for 0 to 14 out of 100. It uses up one
    // draw whatever the outcome, so adding or removing a call shifts all that follows from the
    // same Rng.
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N>& a) {
        return a[below(N)];
    }
};

// clang-format off
constexpr std::array<std::string_view, 24> CJK_WORDS{
    "中文", "效率", "写作", "我们", "方法", "学习方法", "实测", "总结", "背景", "步骤", "原理", "案例",
    "一二三四五六七八九十一二三", "的", "和", "公众号排版", "效率效率", "结语", "思考", "复盘", "指南",
    "入门", "对比", "我们可以"};
constexpr std::array<std::string_view, 10> ASCII_WORDS{"hello", "AI", "code", "x", "3.14", "README",
                                                        "a-b", "100%", "UTF8", "v1.0"};
// Characters and marks that stay clear of every validator warning: no ASCII ! , ; ? " '.
// Characters that escape into a character reference and Chinese inline code belong here too:
// the engine's own escaping and code spans must not look like faults.
constexpr std::array<std::string_view, 23> CLEAN_MARKS{
    "**", "==", "++", "~~", "。", "，", "：", "、", ".", ":", "*", "_", "|", "\\*", "\\#", "#", "-", "（）",
    "&", "<", ">", "`代码`", "`a & b`"};
// Everything else the reader or the validator might trip over.
constexpr std::array<std::string_view, 30> RISKY_MARKS{
    ",", "!", "?", ";", "\"", "'", "&", "<", ">", "<div>", "<u>", "</u>", "<span leaf=\"\">", "</span>",
    "`", "``", "![", "](", "&amp;", "<script>", "<style>", "<!--", "-->", "\\", "<br>", "</p>",
    "<section>", "\r", "<link rel=x>", "<img src=x>"};
// Texts that the validator flags wherever they stand, text included.
constexpr std::array<std::string_view, 10> TRIGGERS{
    " class=x", " id=y", "float: left", "position: fixed", "@media", "@import", "url(a.woff)",
    "var(--x)", "display:grid", "@keyframes"};
// Besides the space and the tab: the no-break space (U+00A0) and the ideographic space (U+3000),
// both as UTF-8 bytes.
constexpr std::array<std::string_view, 4> SPACES{" ", "\t", "\xC2\xA0", "\xE3\x80\x80"};
// Ill-formed UTF-8 in different ways: a byte that never occurs, a lone lead byte, a three-byte
// character cut short, an encoded surrogate, a five-byte form and an overlong slash. No entry
// starts with a continuation byte, so a cut character is not completed by the entry after it.
constexpr std::array<std::string_view, 6> INVALID{"\xFF", "\xC3", "\xE4\xB8", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80",
                                                  "\xC0\xAF"};
// All flavours draw from these, so even the clean corpus has addresses with an upper-case
// extension, surplus closing brackets, an ampersand, and the semicolon and comma of a data URL.
// None of them may raise a warning there.
constexpr std::array<std::string_view, 6> URLS{"a.png", "b.GIF", "qv-image://img-1", "x.png)) tail",
                                               "data:image/png;base64,AAAA", "https://e.x/p?a=1&b=2"};
// clang-format on

enum class Flavour { Clean, Full, Invalid };

// Builds Markdown documents from one running Rng. A document depends on all draws made before it,
// so a change to any branch below changes the later documents too. The fields are filled by
// position in corpus(), so their order matters.
struct Generator {
    Rng rng;
    Flavour flavour;

    // Appends one fragment. Out of 100 draws 45 give a Chinese word, 15 an ASCII word, 12 a space
    // and 13 a clean mark. The last 15 depend on the flavour: Clean takes more clean marks, Full
    // takes 11 risky marks and 4 triggers, Invalid takes 11 risky marks, 3 invalid sequences and 1
    // trigger.
    void token(std::string& out) {
        const std::size_t k = rng.below(100);
        if (k < 45) {
            out += rng.pick(CJK_WORDS);
        } else if (k < 60) {
            out += rng.pick(ASCII_WORDS);
        } else if (k < 72) {
            out += rng.pick(SPACES);
        } else if (k < 85 || flavour == Flavour::Clean) {
            // Clean ends here for every k from 72 up, which keeps the risky, invalid and trigger
            // tables out of its texts.
            out += rng.pick(CLEAN_MARKS);
        } else if (k < 96) {
            out += rng.pick(RISKY_MARKS);
        } else if (flavour == Flavour::Invalid && k < 99) {
            out += rng.pick(INVALID);
        } else {
            out += rng.pick(TRIGGERS);
        }
    }

    // Joins 1 to max_tokens fragments with nothing between them, so marks can pair up or touch
    // words by chance. max_tokens must be at least 1. The result is not empty, though it may hold
    // nothing but spaces.
    std::string inline_text(std::size_t max_tokens) {
        std::string out;
        const std::size_t n = 1 + rng.below(max_tokens);
        for (std::size_t i = 0; i < n; ++i) token(out);
        // Adds a code span at the end. The flavour is tested first, so a clean generator makes no
        // draw for it.
        if (flavour != Flavour::Clean && rng.chance(10)) out += "`" + std::string(rng.pick(CJK_WORDS)) + "`";
        return out;
    }

    // A text as free as a code line may be: code is exempt from the punctuation warning and
    // leaf-wrapped, but the substring rules still read it, so the clean corpus leaves those out.
    std::string code_line() {
        std::string out;
        // 0 to 5 pieces; with 0 the code line is blank.
        const std::size_t n = rng.below(6);
        for (std::size_t i = 0; i < n; ++i) {
            // Risky marks go into code in the clean flavour as well, since code may hold
            // half-width punctuation and tag-like text without a warning.
            if (rng.chance(30)) out += rng.pick(RISKY_MARKS);
            else token(out);
        }
        // Erasing a trigger joins the text on both sides of it, which can form the same trigger
        // again, so the inner loop searches from the start until that trigger is gone.
        if (flavour == Flavour::Clean) {
            // "<style>" and the like are escaped, so only the triggers could count; drop them.
            for (const auto t : TRIGGERS)
                for (std::size_t at; (at = out.find(t)) != std::string::npos;) out.erase(at, t.size());
        }
        return out;
    }

    // Appends one line, or a whole block for a code fence or a tag list. The limits on k are
    // cumulative: 30 of 100 draws give a paragraph, 6 a second-level heading (30 to 35), 4 a
    // third-level one (36 to 39), and so on down to 16 blank lines (84 to 99). Each path ends its
    // output with eol, which document() relies on when it drops the last byte.
    void line(std::string& doc, std::string_view eol) {
        const std::size_t k = rng.below(100);
        std::string l;
        if (k < 30) {
            l = inline_text(12);
        } else if (k < 36) {
            l = "## " + inline_text(4);
        } else if (k < 40) {
            l = "### " + inline_text(4);
        } else if (k < 42) {
            l = (rng.chance(50) ? "# " : "#### ") + inline_text(4);
        } else if (k < 50) {
            // The marker comes with or without its space, and one quote in ten has no text at all.
            l = (rng.chance(80) ? "> " : ">") + (rng.chance(90) ? inline_text(8) : std::string());
            // A nested quote keeps its inner ">" as text, escaped to "&gt;", whose ";" counts as
            // ASCII punctuation: only the full corpus nests.
            if (flavour != Flavour::Clean && rng.chance(15)) l = ">>> " + l;
        } else if (k < 58) {
            // Bullets of three kinds and two numbered markers; "3. " makes a list that does not
            // begin at one.
            static constexpr std::array<std::string_view, 5> bullets{"- ", "* ", "+ ", "1. ", "3. "};
            l = std::string(rng.pick(bullets)) + inline_text(6);
        } else if (k < 64) {
            // A row of 1 to 4 cells, drawn without regard to the rows around it, so neighbouring
            // rows may differ in width. A cell is "---" one time in five, so a row such as "| ---
            // | --- |" can turn up anywhere, or not at all.
            const std::size_t cells = 1 + rng.below(4);
            l = "|";
            for (std::size_t c = 0; c < cells; ++c)
                l += " " + (rng.chance(20) ? std::string("---") : inline_text(3)) + " |";
        } else if (k < 69) {
            // The info string may be missing or not ASCII.
            static constexpr std::array<std::string_view, 4> langs{"", "js", "python", "中文"};
            doc += "```" + std::string(rng.pick(langs)) + std::string(eol);
            // 0 to 4 lines, so a fence can be empty.
            const std::size_t n = rng.below(5);
            for (std::size_t i = 0; i < n; ++i) doc += code_line() + std::string(eol);
            // In 15 of 100 cases the closing fence is left out, in the clean flavour too, and the
            // following lines of the document come after a fence that is still open.
            if (rng.chance(85)) doc += "```" + std::string(eol);
            // Returns early because the block has already written its line ends; the steps at the
            // bottom would add a stray blank line.
            return;
        } else if (k < 75) {
            // Three images in ten have an empty alt text. The others take free inline text, which
            // may itself hold marks such as "*" or "`".
            l = "![" + (rng.chance(70) ? inline_text(3) : std::string()) + "](" + std::string(rng.pick(URLS)) + ")";
            // Replaces the finished image with one that has neither "]" nor an address, so the
            // reader must cope with an image that does not end.
            if (rng.chance(5)) l = "![broken";
        } else if (k < 78) {
            // A tag list: the start marker, one line with two escaped "#" tags parted by an
            // ideographic space, then the end marker. The markers stand on lines of their own with
            // no indent.
            doc += std::string(gzh_tags_start()) + std::string(eol);
            doc += "\\#" + std::string(rng.pick(CJK_WORDS)) + "\xE3\x80\x80\\#" + std::string(rng.pick(CJK_WORDS)) +
                   std::string(eol);
            // An open tag block takes the rest of the document as tag text, where a comment line
            // would show as escaped text; the clean corpus always closes it.
            if (flavour == Flavour::Clean || rng.chance(85)) doc += std::string(gzh_tags_end()) + std::string(eol);
            return;
        } else if (k < 80) {
            l = "<!-- " + inline_text(3) + " -->";
        } else if (k < 84) {
            // Three to four marks or spaced ones. As the first line of a document, "---" can also
            // look like the start of front matter.
            static constexpr std::array<std::string_view, 5> rules{"---", "***", "___", "----", "- - -"};
            l = rng.pick(rules);
        } else {
            l = "";
        }
        // One line in twenty is indented by a single space character of any kind in SPACES. This
        // covers blank lines too, which then hold white space only.
        if (rng.chance(5)) l = std::string(rng.pick(SPACES)) + l;
        doc += l;
        doc += eol;
    }

    static std::string_view gzh_tags_start() { return "<!-- quorvel-tags:start -->"; }
    static std::string_view gzh_tags_end() { return "<!-- quorvel-tags:end -->"; }

    // Makes a document of optional front matter and 0 to 39 calls of line(), so it can be empty.
    // One line ending is chosen for the whole document; a "\r" in the middle of a line comes from
    // the risky marks.
    std::string document() {
        std::string doc;
        const std::string_view eol = rng.chance(20) ? "\r\n" : "\n";
        // Front matter stands in 15 of 100 documents, and a fifth of those lack the closing "---",
        // which makes about 3 in 100 with an open header.
        if (rng.chance(15)) {
            doc += "---";
            doc += eol;
            doc += "title: ";
            doc += inline_text(3);
            doc += eol;
            if (rng.chance(80)) {
                doc += "---";
                doc += eol;
            }
        }
        const std::size_t lines = rng.below(40);
        for (std::size_t i = 0; i < lines; ++i) line(doc, eol);
        // The last byte is the "\n" of eol, so dropping it cannot cut a character in two. With
        // "\r\n" a lone "\r" stays at the end. The test for an empty document is needed because
        // pop_back on an empty string is undefined.
        if (rng.chance(30) && !doc.empty()) doc.pop_back();  // no final line feed
        return doc;
    }
};

// Draws all n documents from one Generator, so raising n keeps the earlier documents and adds new
// ones after them.
std::vector<std::string> corpus(Flavour flavour, std::uint64_t seed, std::size_t n) {
    Generator g{Rng{seed}, flavour};
    std::vector<std::string> docs;
    for (std::size_t i = 0; i < n; ++i) docs.push_back(g.document());
    return docs;
}

// One set of options per built-in theme, with the other settings drawn afresh. The Rng comes in by
// reference, so the next document meets the themes with other settings; a copy would repeat the
// same sets for every document.
std::vector<gzh::GzhOptions> option_sets(Rng& rng) {
    std::vector<gzh::GzhOptions> out;
    for (const auto& t : th::default_themes()) {
        gzh::GzhOptions o;
        o.theme_id = t.id;
        o.auto_number = rng.chance(50);
        o.toc = rng.chance(50);
        o.fullwidth_punct = rng.chance(50);
        // Casts 0, 1 or 2 to the enum, so the bound must follow the enum if its values change.
        o.keyword_mode = static_cast<gzh::KeywordMode>(rng.below(3));
        // The first two are corpus words, and one corpus word holds "效率" twice over. The third
        // arises where "写作" and "方法" happen to stand side by side.
        o.ai_keywords = {"效率", "AI", "写作方法"};
        // The author and the bio are emptied independently, so a sign-off with just one of them is
        // covered too.
        o.author = rng.chance(70) ? "小明" : "";
        o.bio = rng.chance(70) ? "写作者" : "";
        out.push_back(std::move(o));
    }
    return out;
}

// Walks the markup as a strict reader would: every '<' opens a tag that ends at the next '>'
// with no '<' inside, text holds no '>', and elements nest; img is the one void element.
::testing::AssertionResult well_formed(std::string_view html) {
    // Names of the open elements, innermost last. They are views into html and live no longer than
    // it does.
    std::vector<std::string_view> open;
    std::size_t pos = 0;
    while (pos < html.size()) {
        const std::size_t lt = html.find('<', pos);
        // The text up to the next tag, or up to the end if there is none. It is checked before the
        // loop breaks, so a stray '>' after the last tag is caught as well.
        const std::string_view between = html.substr(pos, lt == std::string_view::npos ? html.npos : lt - pos);
        if (between.find('>') != std::string_view::npos)
            return ::testing::AssertionFailure() << "raw '>' in text at " << pos;
        if (lt == std::string_view::npos) break;
        // The first '>' ends the tag even inside a quoted attribute value. For <p title="a>b"> the
        // tag stops after "a", and the later '>' is then reported as raw text, so attribute values
        // must have theirs escaped.
        const std::size_t gt = html.find('>', lt);
        if (gt == std::string_view::npos) return ::testing::AssertionFailure() << "unterminated tag at " << lt;
        const std::string_view tag = html.substr(lt + 1, gt - lt - 1);
        if (tag.find('<') != std::string_view::npos)
            return ::testing::AssertionFailure() << "'<' inside a tag at " << lt;
        const bool closing = !tag.empty() && tag[0] == '/';
        const std::string_view rest = closing ? tag.substr(1) : tag;
        // The name ends at a space, '/' or '>': "section style=..." gives "section". With none of
        // these the whole tag text is the name.
        const std::string_view name = rest.substr(0, rest.find_first_of(" />"));
        if (closing) {
            // A closing tag must match the innermost open element, letter case included. Crossed
            // tags such as <b><i></b></i> fail at </b>, unlike in ReferenceWalk, which closes the
            // inner element along with the outer.
            if (open.empty() || open.back() != name)
                return ::testing::AssertionFailure() << "closing </" << name << "> does not match at " << lt;
            open.pop_back();
        } else if (name != "img") {
            open.push_back(name);
        }
        pos = gt + 1;
    }
    if (!open.empty()) return ::testing::AssertionFailure() << open.size() << " unclosed elements";
    return ::testing::AssertionSuccess();
}

// Moves on by one byte after a hit, so overlapping hits count: "aa" occurs twice in "aaa".
std::size_t count_of(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Has no entry in error_sources(): it reports something that is absent from the markup, so no text
// in the input could account for it.
const std::string NO_LEAF = "全文没有任何 <span leaf=\"\"> 包裹——粘贴到公众号后样式会大面积丢失";

// The validator's messages and the texts that raise them (several for the font rule).
struct ErrorSource {
    // Compared with the validator's output as a whole, so it must match to the byte.
    std::string_view message;
    // To be written in lower case, because the input is lower-cased before the search.
    std::vector<std::string_view> patterns;  // all must occur in the input
};

// The order is part of the contract. expect_rules_agree_with_plain_search() takes the first 15
// entries by index, expects the errors in this order and adds the font message last. A new rule
// needs its place here and a new bound there. The table is static, so pointers into it stay valid.
const std::vector<ErrorSource>& error_sources() {
    static const std::vector<ErrorSource> sources{
        {"<style> 标签会被过滤，样式必须内联", {"<style"}},
        {"<script> 标签会被过滤", {"<script"}},
        {"<div> 会被改写，请用 <section>", {"<div"}},
        {"外部 <link>（CSS/字体）会被过滤", {"<link"}},
        {"class 属性会被剥离，请用内联 style", {" class="}},
        {"id 属性会被剥离", {" id="}},
        {"position fixed 不被支持", {"position: fixed"}},
        {"position absolute 不被支持", {"position: absolute"}},
        {"position sticky 不被支持", {"position: sticky"}},
        {"float 不被支持", {"float:"}},
        {"@media 媒体查询不被支持", {"@media"}},
        {"@keyframes 动画不被支持", {"@keyframes"}},
        {"@import 不被支持", {"@import"}},
        {"display:grid 不被支持，请用 flex", {"display:grid"}},
        {"CSS 变量 var(--x) 不被支持，请写死值", {"var(--"}},
        {"外部字体不被支持", {"url("}},
    };
    return sources;
}

// Renders one document with one set of options and checks the markup first, then where each error
// comes from, then the warnings. valid_input turns on the UTF-8 checks, clean demands an empty
// report. A failed ASSERT leaves this function but not the calling test, which goes on with the
// next case.
void check_report(const std::string& md, const gzh::GzhOptions& o, bool valid_input, bool clean) {
    // Puts the theme and the full Markdown into any failure message below, which is enough to find
    // the failing case again.
    SCOPED_TRACE("theme " + o.theme_id + ", markdown:\n" + md);
    const auto r = gzh::render(md, o);
    // Has to be fatal, as all that follows reads through r.
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(well_formed(r->html));
    EXPECT_TRUE(r->html.starts_with("<section style=\"font-family:"));
    EXPECT_TRUE(r->html.ends_with("</section></section>"));

    // Every leaf span is one the engine wrote: user text cannot forge one.
    EXPECT_EQ(r->leaf_count, count_of(r->html, "<span leaf=\"\""));
    // The sign-off alone holds four.
    EXPECT_GE(r->leaf_count, 4u);

    // Every error comes from the author's own text, never from the engine's markup.
    const std::string lower_md = text::ascii_lower(md);
    for (const auto& e : r->errors) {
        // Looks the message up in the table and gives a null pointer for one that is not listed.
        const auto* source = [&]() -> const ErrorSource* {
            for (const auto& s : error_sources())
                if (s.message == e) return &s;
            return nullptr;
        }();
        // Fatal, because the next line reads through the pointer. A message the table does not
        // know fails here rather than being skipped.
        ASSERT_NE(source, nullptr) << "unexpected error: " << e;
        // Searches the Markdown, not the markup. If a style written by the engine held "float:"
        // while the author typed none, the error would have no source and the test would fail.
        for (const auto p : source->patterns) EXPECT_NE(lower_md.find(p), std::string::npos) << e;
    }

    // Output is held to valid UTF-8 only when the input was valid; the structural checks above
    // apply to broken bytes too.
    if (valid_input) {
        EXPECT_TRUE(text::is_valid_utf8(r->html));
        for (const auto& e : r->errors) EXPECT_TRUE(text::is_valid_utf8(e));
        for (const auto& w : r->warnings) EXPECT_TRUE(text::is_valid_utf8(w)) << w;
        EXPECT_TRUE(text::is_valid_utf8(gzh::wrap_preview(r->html, md)));
    }
    if (clean) {
        // front() is evaluated only when the expectation fails, which is when the list has an
        // entry.
        EXPECT_TRUE(r->errors.empty()) << r->errors.front();
        EXPECT_TRUE(r->warnings.empty()) << r->warnings.front();
    }
    // Whatever the input, every visible text is leaf-wrapped, and half-width punctuation is
    // reported only when the author typed some.
    for (const auto& w : r->warnings) {
        EXPECT_FALSE(w.find(" 处中文文本未被 <span leaf> 包裹") != std::string::npos) << w;
        // One direction only: with none of these marks in the Markdown the warning must not
        // appear. Where they do occur it may or may not, since they can stand in code. A ";" from
        // the engine's own "&amp;" must therefore not count.
        if (md.find_first_of("!,;?\"'") == std::string::npos) {
            EXPECT_FALSE(w.find(" 处正文疑似半角标点") != std::string::npos) << w;
        }
    }
    EXPECT_TRUE(std::find(r->errors.begin(), r->errors.end(), NO_LEAF) == r->errors.end());
}

TEST(Property, CleanCorpusRendersWithoutErrorsOrWarnings) {
    Rng rng{7};
    const auto docs = corpus(Flavour::Clean, 1, 120);
    for (const auto& md : docs) {
        // Checks the word tables themselves: a mistyped byte there would otherwise show up as a
        // fault of the engine.
        ASSERT_TRUE(text::is_valid_utf8(md));
        for (const auto& o : option_sets(rng)) check_report(md, o, true, true);
    }
}

TEST(Property, FullCorpusIsWellFormedAndOnlyTheAuthorsTextTripsTheRules) {
    Rng rng{11};
    const auto docs = corpus(Flavour::Full, 2, 160);
    // Counts pairs of document and options that report an error, to prove that the error loop in
    // check_report() had something to check.
    std::size_t with_errors = 0;
    for (const auto& md : docs) {
        ASSERT_TRUE(text::is_valid_utf8(md));
        for (const auto& o : option_sets(rng)) {
            check_report(md, o, true, false);
            // check_report() returns nothing, so the document is rendered a second time to see its
            // errors.
            if (!gzh::render(md, o)->errors.empty()) ++with_errors;
        }
    }
    // The corpus does reach the rules.
    EXPECT_GT(with_errors, 0u);
}

TEST(Property, InvalidBytesNeitherCrashNorUnbalanceTheMarkup) {
    Rng rng{13};
    const auto docs = corpus(Flavour::Invalid, 3, 120);
    // Documents that really hold broken bytes. Invalid sequences are rare draws, so many documents
    // may have none, and without this count the test could pass on valid text alone.
    std::size_t invalid = 0;
    for (const auto& md : docs) {
        if (!text::is_valid_utf8(md)) ++invalid;
        // The flag is worked out per document, so the valid ones in this corpus still get the
        // UTF-8 checks.
        for (const auto& o : option_sets(rng)) check_report(md, o, text::is_valid_utf8(md), false);
    }
    EXPECT_GT(invalid, 0u);
}

// Renders each case twice in a row with equal arguments. State left over from the first call, or
// an unstable order in the reports, would show as a difference.
TEST(Property, RenderIsDeterministic) {
    Rng rng{17};
    for (const auto& md : corpus(Flavour::Full, 4, 30)) {
        for (const auto& o : option_sets(rng)) {
            const auto a = gzh::render(md, o);
            const auto b = gzh::render(md, o);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->html, b->html);
            EXPECT_EQ(a->errors, b->errors);
            EXPECT_EQ(a->warnings, b->warnings);
        }
    }
}

// The tag walk as written out plainly: a closing tag searches the stack from the top.
struct ReferenceWalk {
    std::vector<gzh::OpenTag> stack;
    // The depths count the leaf and code elements now on the stack and go down again; leaf_count,
    // unwrapped and halfwidth only grow. A push or pop must change the stack and the depths
    // together.
    std::size_t leaf_depth = 0, code_depth = 0, leaf_count = 0, unwrapped = 0, halfwidth = 0;

    // Moves on by the length that decode reports, also for bytes that are not valid UTF-8. That
    // length must be at least 1, or the loop would not end.
    static bool has_cjk(std::string_view s) {
        for (std::size_t p = 0; p < s.size();) {
            const auto c = text::decode(s, p);
            if (text::is_cjk(c.cp)) return true;
            p += c.len;
        }
        return false;
    }

    // The references the soup below holds, read left to right.
    static std::string decoded(std::string_view s) {
        // No reference is the start of another, so their order does not matter.
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> refs{
            {{"&quot;", "\""}, {"&amp;", "&"}, {"&#44;", ","}, {"&nbsp;", "\xC2\xA0"}}};
        std::string out;
        // One pass, and decoded text is not read again: "&amp;#44;" gives "&" and then copies
        // "#44;", so the result is "&#44;" and not a comma. An "&" that starts no known reference
        // is copied as it is.
        for (std::size_t i = 0; i < s.size();) {
            bool replaced = false;
            for (const auto& [ref, ch] : refs) {
                if (s.substr(i).starts_with(ref)) {
                    out += ch;
                    i += ref.size();
                    replaced = true;
                    break;
                }
            }
            if (!replaced) out += s[i++];
        }
        return out;
    }

    // Judges the text between two tags as one piece, so a piece adds at most 1 to each counter
    // however many characters it has. Decoding comes first: "&#44;" next to Chinese counts as a
    // comma, while the ";" of "&amp;" does not count.
    void text_piece(std::string_view raw) {
        const std::string piece = decoded(raw);
        const auto t = text::trim(piece);
        if (t.empty() || !has_cjk(t)) return;
        if (!stack.empty()) {
            // Looks at the innermost element only, and at its name as written, so text in a <b>
            // inside a <title> is judged like any other.
            const auto& top = stack.back().name;
            if (top == "head" || top == "script" || top == "style" || top == "title") return;
        }
        if (leaf_depth == 0) ++unwrapped;
        // Independent of the leaf test: "好," outside any leaf or code element adds 1 to both
        // counters, and inside a leaf it adds 1 to halfwidth alone.
        if (code_depth == 0 && t.find_first_of("!,;?\"'") != std::string_view::npos) ++halfwidth;
    }

    // Closes the nearest open element of that name together with all opened after it. With span,
    // b, i on the stack, closing b pops i and b and leaves span. A name that is not open changes
    // nothing. Case counts, so "</SPAN>" does not close "span".
    void close(std::string_view name) {
        // Counts down with an unsigned index: the test comes before the decrement, so the body
        // sees size - 1 down to 0, and an empty stack skips it.
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (stack[i].name != name) continue;
            while (stack.size() > i) {
                // The depths are unsigned, so the test against zero keeps them from wrapping
                // round.
                if (stack.back().is_leaf && leaf_depth > 0) --leaf_depth;
                if (stack.back().is_code && code_depth > 0) --code_depth;
                stack.pop_back();
            }
            return;
        }
    }

    // Collects text up to a '<', judges it against the stack as it stands, and only then applies
    // the tag. Judging after the tag would put the text in the wrong element.
    void feed(std::string_view html) {
        std::string buffer;
        for (std::size_t i = 0; i < html.size();) {
            if (html[i] != '<') {
                buffer.push_back(html[i++]);
                continue;
            }
            text_piece(buffer);
            buffer.clear();
            // The tag runs to the next '>' and swallows any '<' on the way: "<" followed by "<b>"
            // is one tag with the text "<b" and an empty name. Without a '>' it takes the rest of
            // the input.
            std::size_t j = i + 1;
            while (j < html.size() && html[j] != '>') ++j;
            const std::string tag(html.substr(i + 1, j - i - 1));
            i = j < html.size() ? j + 1 : j;
            const bool closing = !tag.empty() && tag[0] == '/';
            const std::string rest = closing ? tag.substr(1) : tag;
            // The name is the leading run of letters, digits and "_", so "<my-box>" opens "my" and
            // "</my>" closes it. "<>" and "<!-- c -->" open an element with an empty name, which
            // "</>" closes. The cast to unsigned char is needed because isalnum is undefined for
            // negative values.
            std::size_t n = 0;
            while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) || rest[n] == '_')) ++n;
            const std::string name = rest.substr(0, n);
            if (closing) {
                close(name);
                continue;
            }
            const std::string lower = text::ascii_lower(rest);
            // A plain search for "leaf" anywhere in a span's tag, so "<span class=leafy>" is a
            // leaf too.
            const bool is_leaf = text::ascii_lower(name) == "span" && lower.find("leaf") != std::string::npos;
            const bool is_code =
                lower.find("monospace") != std::string::npos || lower.find("white-space:pre") != std::string::npos ||
                lower.find("consolas") != std::string::npos || lower.find("courier") != std::string::npos;
            if (is_leaf) ++leaf_count, ++leaf_depth;
            if (is_code) ++code_depth;
            // The name is stored as written, although the leaf and code tests ignore case.
            stack.push_back({name, is_leaf, is_code});
            // A self-closing tag is pushed and closed at once: "<span leaf / >" adds 1 to
            // leaf_count and leaves the depth as it was. "<br>" has no slash, so it stays on the
            // stack until an outer element closes.
            if (text::trim_end(rest).ends_with('/')) close(name);
        }
        // Text after the last tag has no '<' to trigger the check, so it is judged here.
        text_piece(buffer);
    }
};

TEST(Property, TagWalkerAgreesWithThePlainWalk) {
    // Pieces chosen to disagree over: mixed case, stray brackets, self-closing forms, a comment,
    // empty names, character references and an invalid byte. Joined at random they give crossed
    // and unclosed elements as a matter of course.
    static constexpr std::array<std::string_view, 39> soup{"<span leaf=\"\">",
                                                           "<SPAN Leaf>",
                                                           "</span>",
                                                           "</SPAN>",
                                                           "<b>",
                                                           "</b>",
                                                           "<i>",
                                                           "</i>",
                                                           "</I>",
                                                           "<br>",
                                                           "<br/>",
                                                           "<span leaf/>",
                                                           "<span leaf / >",
                                                           "<code style=\"font-family:monospace\">",
                                                           "</code>",
                                                           "<p style=\"white-space:pre\">",
                                                           "</p>",
                                                           "<title>",
                                                           "</title>",
                                                           "<!-- c -->",
                                                           "</>",
                                                           "<>",
                                                           "中文",
                                                           "好,",
                                                           "他说\"好\"",
                                                           "x",
                                                           " ",
                                                           "\xE3\x80\x80",
                                                           "<",
                                                           ">",
                                                           "<my-box>",
                                                           "</my>",
                                                           "\xFF",
                                                           "<span class=leafy>",
                                                           "&quot;",
                                                           "&amp;",
                                                           "&#44;",
                                                           "&nbsp;",
                                                           "&"};
    Rng rng{23};
    for (int round = 0; round < 2000; ++round) {
        std::string html;
        const std::size_t n = rng.below(60);
        for (std::size_t i = 0; i < n; ++i) html += rng.pick(soup);

        gzh::LeafChecker real;
        real.feed(html);
        ReferenceWalk ref;
        ref.feed(html);
        SCOPED_TRACE(html);
        // Fatal, because the loop below indexes both stacks by the length of the reference.
        ASSERT_EQ(real.stack().size(), ref.stack.size());
        for (std::size_t i = 0; i < ref.stack.size(); ++i) {
            EXPECT_EQ(real.stack()[i].name, ref.stack[i].name);
            EXPECT_EQ(real.stack()[i].is_leaf, ref.stack[i].is_leaf);
            EXPECT_EQ(real.stack()[i].is_code, ref.stack[i].is_code);
        }
        EXPECT_EQ(real.leaf_depth(), ref.leaf_depth);
        EXPECT_EQ(real.code_depth(), ref.code_depth);
        EXPECT_EQ(real.leaf_count(), ref.leaf_count);
        EXPECT_EQ(real.unwrapped().count, ref.unwrapped);
        EXPECT_EQ(real.halfwidth().count, ref.halfwidth);
        // The counts must match exactly, while the list of examples need only stay within its
        // limit.
        EXPECT_LE(real.unwrapped().examples.size(), gzh::MAX_EXAMPLES);
    }
}

// Lower-casing as the rules see it, written out plainly.
std::string reference_lower(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.substr(i, 3) == "\xE2\x84\xAA") {
            out += 'k';
            // Two here and one from the loop skip the three bytes of the character.
            i += 2;
        } else if (s.substr(i, 2) == "\xC4\xB0") {
            out += "i\xCC\x87";
            i += 1;
        } else {
            out += (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        }
    }
    return out;
}

// Random texts of the fragments, after `before`, against a plain search of the lower-cased text.
template <std::size_t N>
void expect_rules_agree_with_plain_search(const std::array<std::string_view, N>& fragments, std::uint64_t seed,
                                          std::string_view before = {}) {
    static constexpr std::array<std::string_view, 4> extensions{".woff", ".ttf", ".otf", ".eot"};
    Rng rng{seed};
    for (int round = 0; round < 5000; ++round) {
        std::string html(before);
        const std::size_t n = rng.below(12);
        for (std::size_t i = 0; i < n; ++i) {
            html += rng.pick(fragments);
            // An ASCII byte, control characters included, that may break a pattern between two
            // fragments. Staying below 128 keeps the text valid UTF-8.
            if (rng.chance(20)) html.push_back(static_cast<char>(rng.below(128)));
        }
        const std::string lower = reference_lower(html);
        std::vector<std::string> expected;
        // The first 15 rules need one pattern each and are listed once however often it occurs.
        // The font rule, last in the table, needs two things and is worked out below.
        for (std::size_t i = 0; i < 15; ++i) {
            const auto& source = error_sources()[i];
            if (lower.find(source.patterns.front()) != std::string::npos) expected.emplace_back(source.message);
        }
        // The font error needs "url(" and one of the extensions, anywhere in the text and in any
        // order: ".ttf" before "url(" counts, either of them alone does not.
        bool font = false;
        for (const auto ext : extensions) font = font || lower.find(ext) != std::string::npos;
        if (font && lower.find("url(") != std::string::npos) expected.emplace_back("外部字体不被支持");
        // Compares whole lists, so a missing, extra, repeated or misplaced error fails. The list
        // never holds NO_LEAF, so an input that raised it would fail as well.
        EXPECT_EQ(gzh::validate(html).errors, expected) << html;
    }
}

TEST(Property, RulesAgreeWithAPlainSearchOfTheLowerCasedText) {
    // Patterns cut in pieces and in mixed case, so that a match often spans fragments: "<scr" and
    // "ipt" make "<script", and "stic", the Kelvin sign and "y" make "sticky". The literal before
    // "eyframes" is split because "e" is a hexadecimal digit and would be read as part of the
    // escape in front of it.
    static constexpr std::array<std::string_view, 26> fragments{"<STYLE",
                                                                "<scr",
                                                                "ipt",
                                                                "<Div",
                                                                "<li",
                                                                "n\xE2\x84\xAA",
                                                                " cLaSs=",
                                                                " id",
                                                                "=",
                                                                "position: ",
                                                                "FIXED",
                                                                "absolute",
                                                                "stic",
                                                                "\xE2\x84\xAA",
                                                                "y",
                                                                "float",
                                                                ":",
                                                                "@MEDIA",
                                                                "@\xE2\x84\xAA"
                                                                "eyframes",
                                                                "@import",
                                                                "display:GRID",
                                                                "var(--",
                                                                "URL(",
                                                                ".WOFF",
                                                                ".ttf",
                                                                "\xC4\xB0"};
    expect_rules_agree_with_plain_search(fragments, 31);
}

// Patterns between, broken by and right after runs of Chinese text of every length, inside a
// leaf as an article's text stands.
TEST(Property, RulesAgreeWithAPlainSearchAmongChineseText) {
    // Halves such as "flo" and "at:" match when they meet and must not when Chinese text falls
    // between them.
    static constexpr std::array<std::string_view, 16> fragments{"中",
                                                                "中文排版的效率",
                                                                "效率与写作技巧，公众号排版的方法",
                                                                "float",
                                                                "flo",
                                                                "at:",
                                                                " id=",
                                                                " i",
                                                                "d=",
                                                                "@import",
                                                                "var(--",
                                                                "va",
                                                                "url(",
                                                                ".ttf",
                                                                "\xE2\x84\xAA",
                                                                "\xC4\xB0"};
    // The opening leaf is put before every text and not closed.
    expect_rules_agree_with_plain_search(fragments, 37, "<span leaf=\"\">");
}

TEST(Property, ValidatorTakesAnyBytes) {
    Rng rng{29};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const std::size_t n = rng.below(200);
        for (std::size_t i = 0; i < n; ++i) {
            // Takes one of the 11 characters of "<span leaf>", indices 0 to 10, so tags come up
            // more often than from purely random bytes.
            if (rng.chance(20)) bytes += "<span leaf>"[rng.below(11)];
            else bytes.push_back(static_cast<char>(rng.below(256)));
        }
        const auto r = gzh::validate(bytes);
        // A leaf needs a '<' to open it, so the number of '<' is an upper bound for any input.
        EXPECT_LE(r.leaf_count, count_of(bytes, "<"));
        // However many places are at fault, the report holds no more than two warnings.
        EXPECT_LE(r.warnings.size(), 2u);
        if (text::is_valid_utf8(bytes)) {
            for (const auto& w : r.warnings) EXPECT_TRUE(text::is_valid_utf8(w));
        }
    }
}

}  // namespace
