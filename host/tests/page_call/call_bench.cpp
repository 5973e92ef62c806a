// Figures for the host's share of one large carried call: the call text read into a command
// and arguments, a preview page or an article made from it, and the reply written in the form
// the web process extension carries. The "fresh pages" counter is the minor page faults of one
// call: memory the call took from the system rather than from what earlier calls gave back.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "bridge/dispatcher.hpp"
#include "page_call/carrier.hpp"
#include "page_call/envelope.hpp"
#include "page_call/memory_file.hpp"

namespace quorvel::shell {
namespace {

constexpr std::string_view SECRET = "0123456789abcdef0123456789abcdef";

std::string call_text(std::size_t html_bytes) {
    return R"({"s":")" + std::string(SECRET) + R"(","c":"gzh_wrap_preview","a":{"html":")" +
           std::string(html_bytes, 'a') + R"(","title":"t"}})";
}

void BM_ReadCall(benchmark::State& state) {
    const std::string text = call_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(read_page_message(text, SECRET));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadCall)->Arg(1 << 10)->Arg(1 << 20);

// One call from its text to its reply's bytes, as the main loop and the command see it.
EnvelopeParts carry_call(const std::string& text, bridge::Services& services) {
    std::expected<PageMessage, std::string> msg = read_page_message(text, SECRET);
    EnvelopeParts reply;
    bridge::invoke_handler(
        bridge::Call{std::move(msg->command), std::move(msg->args), bridge::Responder([&](bridge::Reply r) {
                         reply = reply_envelope_parts(std::move(r));
                         if (auto ascii = ascii_json(reply.value)) reply.value = std::move(*ascii);
                     }),
                     nullptr},
        services);
    return reply;
}

// From the call text to the reply's bytes, as the main loop and the command see them.
void BM_WholeCall(benchmark::State& state) {
    // As the program has it; without this, fresh pages for the call's buffers cost most of the
    // time on this kind of machine.
    keep_freed_memory();
    const std::string text = call_text(static_cast<std::size_t>(state.range(0)));
    bridge::Services services{};
    for (auto _ : state) {
        EnvelopeParts reply = carry_call(text, services);
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WholeCall)->Arg(1 << 10)->Arg(1 << 20);

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// An article of about `bytes` bytes: headings, paragraphs with marks, lists and quotes.
std::string article_call_text(std::size_t bytes) {
    std::string markdown = "# 一篇长文\\n\\n";
    for (int n = 1; markdown.size() < bytes; ++n) {
        const std::string i = std::to_string(n);
        markdown += "## 第 " + i + " 节\\n\\n这是第 " + i +
                    " 段，含有**加粗**、*斜体*、`行内代码`和[链接](https://example.com/" + i +
                    ")。排版引擎逐段写出。\\n\\n- 要点一\\n- 要点二\\n\\n> 引用的一句话。\\n\\n";
    }
    return R"({"s":")" + std::string(SECRET) + R"(","c":"gzh_render","a":{"args":{"markdown":")" + markdown +
           R"(","theme_id":"default","keyword_mode":"heuristic","author":"","bio":"","fullwidth_punct":false,)"
           R"("auto_number":false,"toc":false,"ai_keywords":[],"theme_override":null}}})";
}

// A render from the call text to the reply's bytes, as the main loop and the command see it.
void BM_RenderCall(benchmark::State& state) {
    keep_freed_memory();
    const std::string text = article_call_text(static_cast<std::size_t>(state.range(0)));
    bridge::Services services{};
    long faults = 0;
    std::size_t reply_bytes = 0;
    for (auto _ : state) {
        const long before = minor_faults();
        EnvelopeParts reply = carry_call(text, services);
        reply_bytes = reply.value.size();
        benchmark::DoNotOptimize(reply);
        faults += minor_faults() - before;
    }
    state.counters["fresh pages"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["reply bytes"] = static_cast<double>(reply_bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RenderCall)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace
}  // namespace quorvel::shell
