// Throughput of the article pipeline on Chinese-heavy articles, and the cost of pathological
// inputs at two sizes each (N and 2N), to show how each step scales.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <new>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"
#include "corpora.hpp"

#ifdef QUORVEL_BENCH_MD4C
#include <md4c-html.h>
#endif

// Heap allocations of the whole program, counted so that a benchmark can report its own per
// iteration. Only operator new is counted: the engine allocates through the standard library.
// The benchmarks run on one thread, and plain counters cost the loop nothing measurable
// where atomic ones would.
namespace {
std::uint64_t allocations = 0;
std::uint64_t allocated_bytes = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    allocated_bytes += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The compiler pairs inlined calls of the replaced operators with free() and warns; the pair
// is right here, as both sides are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace gzh = quorvel::engine::gzh;
namespace md = quorvel::engine::markdown;
namespace text = quorvel::engine::text;

namespace {

using quorvel::bench::append_random_cjk;
using quorvel::bench::article;
using quorvel::bench::english_article;
using quorvel::bench::options;
using quorvel::bench::Rng;

void BM_Render(benchmark::State& state) {
    const std::string markdown = article(static_cast<std::size_t>(state.range(0)) * 1024);
    const gzh::GzhOptions o = options();
    for (auto _ : state) {
        auto r = gzh::render(markdown, o);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markdown.size()));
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

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Allocations, bytes allocated and page faults per iteration, from the counts before the loop.
struct Costs {
    std::uint64_t allocations_before = allocations;
    std::uint64_t bytes_before = allocated_bytes;
    long faults_before = minor_faults();

    void report(benchmark::State& state) const {
        const auto n = static_cast<double>(state.iterations());
        state.counters["allocs"] = static_cast<double>(allocations - allocations_before) / n;
        state.counters["alloc_bytes"] = static_cast<double>(allocated_bytes - bytes_before) / n;
        state.counters["faults"] = static_cast<double>(minor_faults() - faults_before) / n;
    }
};

// The whole pipeline, parse to report, as the host runs it on every keystroke.
void BM_RenderCorpus(benchmark::State& state) {
    const std::string& markdown = corpus(state.range(0));
    const gzh::GzhOptions o = options();
    const Costs costs;
    for (auto _ : state) {
        auto r = gzh::render(markdown, o);
        benchmark::DoNotOptimize(r);
    }
    costs.report(state);
    state.SetLabel(corpus_name(state.range(0)));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markdown.size()));
}
BENCHMARK(BM_RenderCorpus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with one report kept from render to render, its memory reused.
void BM_RenderCorpusReused(benchmark::State& state) {
    const std::string& markdown = corpus(state.range(0));
    const gzh::GzhOptions o = options();
    gzh::GzhReport report;
    gzh::render_into(report, markdown, o);
    const Costs costs;
    for (auto _ : state) {
        gzh::render_into(report, markdown, o);
        benchmark::DoNotOptimize(report);
    }
    costs.report(state);
    state.SetLabel(corpus_name(state.range(0)));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markdown.size()));
}
BENCHMARK(BM_RenderCorpusReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markdown.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
    state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_ValidateArticle)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_WrapPreview(benchmark::State& state) {
    const std::string html = gzh::render(article(500 * 1024), options())->html;
    for (auto _ : state) {
        auto page = gzh::wrap_preview(html, "公众号排版的效率方法");
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateUnmatchedClosingTags)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

// Tags that are all different, so that none is read from the validator's memory of tags.
void BM_ValidateDistinctTags(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string html;
    for (std::size_t i = 0; i < n; ++i) html += "<span leaf=\"\" data-n=\"" + std::to_string(i) + "\">中文</span>";
    for (auto _ : state) {
        auto r = gzh::validate(html);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ValidateDistinctTags)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

// Quote lines with deeply nested markers.
void BM_ParseNestedQuotes(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    std::string s;
    for (std::size_t i = 0; i < lines; ++i) s += std::string(1 + i % 64, '>') + " 引用内容\n";
    for (auto _ : state) {
        auto doc = md::parse(s);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RenderPathological)->Arg(20000)->Arg(40000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
