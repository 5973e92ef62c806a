// Figures for the host's share of one large carried call: the call text read into a command
// and arguments, a preview page made from it, and the reply written in the form the web
// process extension carries.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/dispatcher.hpp"
#include "shell/carrier.hpp"
#include "shell/envelope.hpp"
#include "shell/memory_file.hpp"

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

// From the call text to the reply's bytes, as the main loop and the command see them.
void BM_WholeCall(benchmark::State& state) {
    // As the program has it; without this, fresh pages for the call's buffers cost most of the
    // time on this kind of machine.
    keep_freed_memory();
    const std::string text = call_text(static_cast<std::size_t>(state.range(0)));
    bridge::Services services{};
    for (auto _ : state) {
        std::expected<PageMessage, std::string> msg = read_page_message(text, SECRET);
        EnvelopeParts reply;
        bridge::invoke_handler(bridge::Call{std::move(msg->command), std::move(msg->args),
                                            bridge::Responder([&](bridge::Reply r) {
                                                reply = reply_envelope_parts(std::move(r));
                                                if (auto ascii = ascii_json(reply.value)) reply.value = std::move(*ascii);
                                            }),
                                            nullptr},
                               services);
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WholeCall)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace
}  // namespace quorvel::shell
