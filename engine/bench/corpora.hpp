/*
 * Builds Markdown text from word tables and a small seeded generator, so the same size starts from
 * the same random state in each call. Both article builders append whole sections until the text
 * reaches the size asked for, and take their filler from their own sentence helper. The generator
 * is passed by reference: each draw moves it on, so one added or removed draw, or a resized table,
 * changes the text that follows. The render options stand apart from the generator and depend on
 * no size.
 */
#pragma once
// The benchmark corpora: Chinese-heavy and English articles of a given size using every block
// kind, and the options the host renders them with. Shared by the benchmark and the
// before/after output dump.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::bench {

namespace gzh = quorvel::engine::gzh;
namespace text = quorvel::engine::text;

// SplitMix64: the state only steps by a fixed odd constant, and the shifts and multiplications
// scramble a copy of it. The scrambled value is never fed back, so the state visits all 2^64
// values before it repeats, whatever the seed.
struct Rng {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must not be 0, as the remainder would then be undefined.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

constexpr std::array<std::string_view, 24> WORDS{"公众号", "排版", "效率", "写作", "方法", "我们", "可以", "内容",
                                                 "读者",   "标题", "结构", "段落", "案例", "实践", "思考", "工具",
                                                 "模板",   "细节", "节奏", "观点", "数据", "复盘", "习惯", "表达"};
// The last two entries put a plain space and Latin letters between Chinese words, so the text has
// mixed-script boundaries.
constexpr std::array<std::string_view, 8> PUNCT{"，", "。", "、", "：", "；", "！", " ", "AI "};

// A random CJK character of the basic block, for text with many distinct phrases.
inline void append_random_cjk(std::string& out, Rng& rng) {
    // The draw is 0 to 0x4FFF, so the result runs from U+4E00 to U+9DFF and takes three bytes in
    // UTF-8.
    text::append_utf8(out, static_cast<char32_t>(0x4E00 + rng.below(0x5000)));
}

inline std::string sentence(Rng& rng, std::size_t words) {
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
        s += WORDS[rng.below(WORDS.size())];
        // About one word in four gets a mark and one in sixteen an extra character. The second
        // draw happens only on a hit, so the number of draws varies from word to word.
        if (rng.below(4) == 0) s += PUNCT[rng.below(PUNCT.size())];
        if (rng.below(16) == 0) append_random_cjk(s, rng);
    }
    return s;
}

// A Chinese article of about `bytes` bytes using every block kind.
inline std::string article(std::size_t bytes) {
    Rng rng{42};
    std::string out = "---\ntitle: 公众号排版的效率方法\n---\n> 这是一段引言，说明本文的背景。\n\n";
    std::size_t section = 0;
    // The size is tested only between sections, so the text ends past `bytes` by up to one section
    // plus the closing tag block. A size below that of the front matter and quote gives no section
    // at all.
    while (out.size() < bytes) {
        static constexpr std::array<std::string_view, 6> heads{"背景", "实测步骤", "原理", "案例对比", "思考", "总结"};
        // The increment comes after the lookup: the first section takes heads[0] and leaves
        // section at 1, so its image below is img-1. The seventh section takes heads[0] again.
        out += "## " + std::string(heads[section++ % heads.size()]) + sentence(rng, 2) + "\n\n";
        out += sentence(rng, 30) + "**" + sentence(rng, 3) + "**" + sentence(rng, 20) + "`code`" +
               "==" + sentence(rng, 2) + "==" + sentence(rng, 25) + "\n" + sentence(rng, 20) + "\n\n";
        out += "### " + sentence(rng, 3) + "\n\n";
        out += "- " + sentence(rng, 6) + "\n- " + sentence(rng, 6) + "\n1. " + sentence(rng, 5) + "\n\n";
        out += "> " + sentence(rng, 12) + "\n\n";
        out += "| 项目 | 说明 |\n|---|---|\n| " + sentence(rng, 2) + " | " + sentence(rng, 4) + " |\n\n";
        out += "```js\nconst a = 1;\nconsole.log(a);\n```\n\n";
        out += "![" + sentence(rng, 2) + "](qv-image://img-" + std::to_string(section) + ")\n\n";
        out += sentence(rng, 40) + "++" + sentence(rng, 2) + "++" + sentence(rng, 10) + "\n\n";
        if (section % 5 == 0) out += "---\n\n";
    }
    // The backslashes reach the Markdown, where they keep each # a literal character.
    out += "<!-- quorvel-tags:start -->\n\\#效率　\\#写作\n<!-- quorvel-tags:end -->\n";
    return out;
}

constexpr std::array<std::string_view, 40> EN_WORDS{
    "the",     "article", "editor", "keeps",    "inline",   "styles",  "and",   "every",   "visible", "text",
    "run",     "inside",  "a",      "leaf",     "span",     "so",      "that",  "pasting", "loses",   "nothing",
    "readers", "notice",  "when",   "headings", "carry",    "numbers", "of",    "their",   "own",     "while",
    "lists",   "tables",  "quotes", "stay",     "readable", "on",      "small", "phone",   "screens", "today"};
constexpr std::array<std::string_view, 6> EN_PUNCT{", ", ". ", "; ", ": ", " - ", " (see notes) "};

inline std::string en_sentence(Rng& rng, std::size_t words) {
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
        // Separators go only between words and bring their own spaces, so a result starts and ends
        // with a word and marks such as ** can be set tight against it.
        if (i > 0) s += rng.below(7) == 0 ? EN_PUNCT[rng.below(EN_PUNCT.size())] : " ";
        s += EN_WORDS[rng.below(EN_WORDS.size())];
    }
    return s;
}

// An English article of about `bytes` bytes with the same block mix as the Chinese one,
// written the way English authors write Markdown: wrapped lines, links left as text.
inline std::string english_article(std::size_t bytes) {
    Rng rng{43};
    std::string out = "---\ntitle: \"Typesetting for the article editor\"\n---\n> " + en_sentence(rng, 18) + ".\n\n";
    std::size_t section = 0;
    while (out.size() < bytes) {
        ++section;
        out += "## " + en_sentence(rng, 4) + "\n\n";
        out += en_sentence(rng, 14) + "\n" + en_sentence(rng, 12) + " **" + en_sentence(rng, 3) + "** " +
               en_sentence(rng, 10) + " `render()` " + en_sentence(rng, 12) + ".\n" + en_sentence(rng, 16) +
               " [docs](https://example.com/docs?a=1&b=2).\n\n";
        out += "### " + en_sentence(rng, 3) + "\n\n";
        out += "- " + en_sentence(rng, 8) + "\n- **" + en_sentence(rng, 2) + "**: " + en_sentence(rng, 6) + "\n1. " +
               en_sentence(rng, 7) + "\n\n";
        out += "> " + en_sentence(rng, 20) + ".\n\n";
        out += "| Name | Meaning |\n|---|---|\n| " + en_sentence(rng, 2) + " | " + en_sentence(rng, 5) + " |\n\n";
        // The <, && and > here, like the & in the link above, give the renderer characters that
        // HTML needs escaped.
        out += "```js\nconst a = 1;\nconsole.log(a < 2 && a > 0);\n```\n\n";
        out += "![" + en_sentence(rng, 3) + "](https://example.com/img-" + std::to_string(section) + ".png)\n\n";
        out += en_sentence(rng, 30) + " ==" + en_sentence(rng, 2) + "== " + en_sentence(rng, 20) + ".\n\n";
        if (section % 5 == 0) out += "---\n\n";
    }
    return out;
}

// The corpus dump also starts its option variants from these values and looks up this theme for
// its JSON, so a change here shifts the dumps as well as the timings.
inline gzh::GzhOptions options() {
    gzh::GzhOptions o;
    o.theme_id = "zuvi-red-annotation";
    o.author = "小明";
    o.bio = "写作者";
    o.auto_number = true;
    o.toc = true;
    o.fullwidth_punct = true;
    o.keyword_mode = gzh::KeywordMode::Heuristic;
    return o;
}

}  // namespace quorvel::bench
