// Figures for the bridge's hot paths: name matching, record reading, a whole sync call.
#include <benchmark/benchmark.h>

#include "bridge/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "wire/records.hpp"

namespace quorvel::bridge {
namespace {

// Half of the names are commands and half are not, so the figure averages hits and misses.
void BM_MatchCommand(benchmark::State& state) {
    const std::string_view names[] = {"list_themes",        "payment_get_order", "llm_key_status",
                                      "plugin:dialog|open", "LIST_THEMES",       "x"};
    for (auto _ : state) {
        for (auto n : names) benchmark::DoNotOptimize(match_command(n));
    }
    // The 6 is the length of names and has to change with it, or the items per second come out
    // wrong.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_MatchCommand);

// The arguments are parsed once outside the loop, so reading the record is timed and JSON parsing
// is not. The override takes the array form: id, name and the 19 look values in declaration order.
void BM_ReadGzhRenderArgs(benchmark::State& state) {
    Json args = Json::parse(R"({"markdown":"# t\n\nbody","theme_id":"x","keyword_mode":"ai","author":"a","bio":"b",
      "fullwidth_punct":true,"auto_number":true,"toc":false,"ai_keywords":["k1","k2","k3"],
      "theme_override":["t","T","#1","#2","#3","#4","#5",22,700,18,600,16,500,15,14,13,12,"#6","#7","u",false]})");
    for (auto _ : state) benchmark::DoNotOptimize(read_gzh_render_args(args));
}
BENCHMARK(BM_ReadGzhRenderArgs);

// The payload length is the benchmark's range argument, 1 KiB and 1 MiB, so the two throughputs
// show how parsing scales.
void BM_ParseImageReply(benchmark::State& state) {
    std::string body = R"({"created":1,"data":[{"b64_json":")" +
                       std::string(static_cast<std::size_t>(state.range(0)), 'A') + R"("}]})";
    for (auto _ : state) benchmark::DoNotOptimize(parse_image_edit_response(body));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ParseImageReply)->Arg(1 << 10)->Arg(1 << 20);

void BM_LumoraPlanCall(benchmark::State& state) {
    Services services{};
    Json args = Json::parse(R"({"args":{"category":"lifestyle","density":0.2,"prefer_swiss":false,"title":"标题"}})");
    for (auto _ : state) {
        std::string out;
        // Copying args is part of the measured time. The sink may refer to the local string
        // because this sync command answers before invoke_handler returns.
        invoke_handler(Call{"lumora_plan", args, Responder([&](Reply r) { out = std::move(r.json); }), nullptr},
                       services);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_LumoraPlanCall);

}  // namespace
}  // namespace quorvel::bridge
