// Throughput of the article pipeline on Chinese-heavy articles, and the cost of pathological
// inputs at two sizes each (N and 2N), to show how each step scales.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

#ifdef QUORVEL_BENCH_MD4C
#include <md4c-html.h>
#endif

namespace gzh = quorvel::engine::gzh;
namespace md = quorvel::engine::markdown;
namespace text = quorvel::engine::text;

namespace {

struct Rng {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

constexpr std::array<std::string_view, 24> WORDS{
    "公众号", "排版", "效率", "写作", "方法", "我们", "可以", "内容", "读者", "标题", "结构", "段落",
    "案例", "实践", "思考", "工具", "模板", "细节", "节奏", "观点", "数据", "复盘", "习惯", "表达"};
constexpr std::array<std::string_view, 8> PUNCT{"，", "。", "、", "：", "；", "！", " ", "AI "};

// A random CJK character of the basic block, for text with many distinct phrases.
void append_random_cjk(std::string& out, Rng& rng) {
    text::append_utf8(out, static_cast<char32_t>(0x4E00 + rng.below(0x5000)));
}

std::string sentence(Rng& rng, std::size_t words) {
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
        s += WORDS[rng.below(WORDS.size())];
        if (rng.below(4) == 0) s += PUNCT[rng.below(PUNCT.size())];
        if (rng.below(16) == 0) append_random_cjk(s, rng);
    }
    return s;
}

// A Chinese article of about `bytes` bytes using every block kind.
std::string article(std::size_t bytes) {
    Rng rng{42};
    std::string out = "---\ntitle: 公众号排版的效率方法\n---\n> 这是一段引言，说明本文的背景。\n\n";
    std::size_t section = 0;
    while (out.size() < bytes) {
        static constexpr std::array<std::string_view, 6> heads{"背景", "实测步骤", "原理", "案例对比", "思考",
                                                               "总结"};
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
    out += "<!-- quorvel-tags:start -->\n\\#效率　\\#写作\n<!-- quorvel-tags:end -->\n";
    return out;
}

constexpr std::array<std::string_view, 40> EN_WORDS{
    "the", "article", "editor", "keeps", "inline", "styles", "and", "every", "visible", "text", "run",
    "inside", "a", "leaf", "span", "so", "that", "pasting", "loses", "nothing", "readers", "notice",
    "when", "headings", "carry", "numbers", "of", "their", "own", "while", "lists", "tables", "quotes",
    "stay", "readable", "on", "small", "phone", "screens", "today"};
constexpr std::array<std::string_view, 6> EN_PUNCT{", ", ". ", "; ", ": ", " - ", " (see notes) "};

std::string en_sentence(Rng& rng, std::size_t words) {
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0) s += rng.below(7) == 0 ? EN_PUNCT[rng.below(EN_PUNCT.size())] : " ";
        s += EN_WORDS[rng.below(EN_WORDS.size())];
    }
    return s;
}

// An English article of about `bytes` bytes with the same block mix as the Chinese one,
// written the way English authors write Markdown: wrapped lines, links left as text.
std::string english_article(std::size_t bytes) {
    Rng rng{43};
    std::string out = "---\ntitle: \"Typesetting for the article editor\"\n---\n> " + en_sentence(rng, 18) +
                      ".\n\n";
    std::size_t section = 0;
    while (out.size() < bytes) {
        ++section;
        out += "## " + en_sentence(rng, 4) + "\n\n";
        out += en_sentence(rng, 14) + "\n" + en_sentence(rng, 12) + " **" + en_sentence(rng, 3) + "** " +
               en_sentence(rng, 10) + " `render()` " + en_sentence(rng, 12) + ".\n" + en_sentence(rng, 16) +
               " [docs](https://example.com/docs?a=1&b=2).\n\n";
        out += "### " + en_sentence(rng, 3) + "\n\n";
        out += "- " + en_sentence(rng, 8) + "\n- **" + en_sentence(rng, 2) + "**: " + en_sentence(rng, 6) +
               "\n1. " + en_sentence(rng, 7) + "\n\n";
        out += "> " + en_sentence(rng, 20) + ".\n\n";
        out += "| Name | Meaning |\n|---|---|\n| " + en_sentence(rng, 2) + " | " + en_sentence(rng, 5) + " |\n\n";
        out += "```js\nconst a = 1;\nconsole.log(a < 2 && a > 0);\n```\n\n";
        out += "![" + en_sentence(rng, 3) + "](https://example.com/img-" + std::to_string(section) + ".png)\n\n";
        out += en_sentence(rng, 30) + " ==" + en_sentence(rng, 2) + "== " + en_sentence(rng, 20) + ".\n\n";
        if (section % 5 == 0) out += "---\n\n";
    }
    return out;
}

gzh::GzhOptions options() {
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

void BM_Render(benchmark::State& state) {
    const std::string markdown = article(static_cast<std::size_t>(state.range(0)) * 1024);
    const gzh::GzhOptions o = options();
    for (auto _ : state) {
        auto r = gzh::render(markdown, o);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markdown.size()));
    state.counters["markdown_bytes"] = static_cast<double>(markdown.size());
}
BENCHMARK(BM_Render)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// --- 500 KB side by side: render and validate, and a plain Markdown-to-HTML reference. ---

const std::string& corpus(std::int64_t which) {
    static const std::string chinese = article(500 * 1024);
    static const std::string english = english_article(500 * 1024);
    return which == 0 ? chinese : english;
}

const char* corpus_name(std::int64_t which) { return which == 0 ? "chinese" : "english"; }

// The whole pipeline, parse to report, as the host runs it on every keystroke.
void BM_RenderCorpus(benchmark::State& state) {
    const std::string& markdown = corpus(state.range(0));
    const gzh::GzhOptions o = options();
    for (auto _ : state) {
        auto r = gzh::render(markdown, o);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(corpus_name(state.range(0)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markdown.size()));
}
BENCHMARK(BM_RenderCorpus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef QUORVEL_BENCH_MD4C
void append_chunk(const MD_CHAR* text, MD_SIZE size, void* userdata) {
    static_cast<std::string*>(userdata)->append(text, size);
}

// md4c-html over the same text: plain CommonMark HTML with tables and strike-through, no
// styles and no validation. A reference for the figures above, measured in the same run.
void BM_Md4cHtml(benchmark::State& state) {
    const std::string& markdown = corpus(state.range(0));
    std::string html;
    for (auto _ : state) {
        html.clear();
        md_html(markdown.data(), static_cast<MD_SIZE>(markdown.size()), append_chunk, &html,
                MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH, 0);
        benchmark::DoNotOptimize(html);
    }
    state.SetLabel(corpus_name(state.range(0)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markdown.size()));
}
BENCHMARK(BM_Md4cHtml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

void BM_ValidateArticle(benchmark::State& state) {
    const std::string markdown = article(static_cast<std::size_t>(state.range(0)) * 1024);
    const std::string html = gzh::render(markdown, options())->html;
    for (auto _ : state) {
        auto r = gzh::validate(html);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
    state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_ValidateArticle)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_WrapPreview(benchmark::State& state) {
    const std::string html = gzh::render(article(500 * 1024), options())->html;
    for (auto _ : state) {
        auto page = gzh::wrap_preview(html, "公众号排版的效率方法");
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_WrapPreview)->Unit(benchmark::kMillisecond);

// --- Pathological inputs: N and 2N each; Complexity fits the growth. ---

// One paragraph of Chinese text with no break: every five characters a new phrase.
void BM_KeywordsLongCjkParagraph(benchmark::State& state) {
    Rng rng{7};
    std::string s;
    while (s.size() < static_cast<std::size_t>(state.range(0))) append_random_cjk(s, rng);
    const std::vector<md::Inline> runs{md::Inline{md::Inline::Text, s}};
    for (auto _ : state) {
        auto k = gzh::extract_keywords(runs);
        benchmark::DoNotOptimize(k);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KeywordsLongCjkParagraph)->Arg(500 << 10)->Arg(1000 << 10)->Complexity()->Unit(benchmark::kMillisecond);

// Underline openers that never close.
void BM_InlineUnclosedUnderline(benchmark::State& state) {
    std::string s;
    while (s.size() < static_cast<std::size_t>(state.range(0))) s += "<u>";
    for (auto _ : state) {
        auto runs = md::parse_inline(s);
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InlineUnclosedUnderline)->Arg(100 << 10)->Arg(200 << 10)->Complexity()->Unit(benchmark::kMillisecond);

// Line breaks that are never closed, then as many closing tags that match nothing.
void BM_ValidateUnmatchedClosingTags(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string html;
    for (std::size_t i = 0; i < n; ++i) html += "<br>";
    for (std::size_t i = 0; i < n; ++i) html += "</p>";
    for (auto _ : state) {
        auto r = gzh::validate(html);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateUnmatchedClosingTags)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

// Quote lines with deeply nested markers.
void BM_ParseNestedQuotes(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    std::string s;
    for (std::size_t i = 0; i < lines; ++i) s += std::string(1 + i % 64, '>') + " 引用内容\n";
    for (auto _ : state) {
        auto doc = md::parse(s);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseNestedQuotes)->Arg(5000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// A paragraph that is one long run of "*".
void BM_ParseLongStarRun(benchmark::State& state) {
    const std::string s = "前文" + std::string(static_cast<std::size_t>(state.range(0)), '*') + "后文";
    for (auto _ : state) {
        auto doc = md::parse(s);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseLongStarRun)->Arg(100 << 10)->Arg(200 << 10)->Complexity()->Unit(benchmark::kMillisecond);

// "*" openers that never find a closing pair, spread through Chinese text.
void BM_ParseUnclosedBold(benchmark::State& state) {
    std::string s;
    while (s.size() < static_cast<std::size_t>(state.range(0))) s += "**中文";
    for (auto _ : state) {
        auto doc = md::parse(s);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseUnclosedBold)->Arg(100 << 10)->Arg(200 << 10)->Complexity()->Unit(benchmark::kMillisecond);

// The same pathological texts through the whole pipeline.
void BM_RenderPathological(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "<u>";
    s += "\n\n";
    for (std::size_t i = 0; i < n; ++i) s += "**效率";
    s += "\n\n";
    for (std::size_t i = 0; i < n / 8; ++i) s += ">>>> 引用\n";
    const gzh::GzhOptions o = options();
    for (auto _ : state) {
        auto r = gzh::render(s, o);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RenderPathological)->Arg(20000)->Arg(40000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
