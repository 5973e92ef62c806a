// Figures for the JSON layer: a chat request body read from the page and written for the
// service, a large image reply read, and a page reply written.
#include <benchmark/benchmark.h>

#include "json/json.hpp"

namespace quorvel::json {
namespace {

std::string request_body() {
    Json messages = Json::array();
    for (int i = 0; i < 40; ++i) {
        messages.push_back(
            {{"role", i % 2 ? "assistant" : "user"},
             {"content", std::string(300, 'a') + "中文内容，标点。\n\"引号\" \\ tab\t" + std::string(200, 'b')}});
    }
    const Json body = {{"model", "m"},       {"temperature", 0.7}, {"top_p", 0.95},
                       {"max_tokens", 4096}, {"stream", true},     {"messages", messages}};
    return body.dump();
}

void BM_ReadRequestBody(benchmark::State& state) {
    const std::string text = request_body();
    for (auto _ : state) benchmark::DoNotOptimize(read_json_text(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadRequestBody);

void BM_WriteRequestBody(benchmark::State& state) {
    const Json body = *read_json_text(request_body());
    for (auto _ : state) benchmark::DoNotOptimize(write_json(body));
}
BENCHMARK(BM_WriteRequestBody);

void BM_ReadImageReply(benchmark::State& state) {
    const std::string text = R"({"created":1,"data":[{"b64_json":")" +
                             std::string(static_cast<std::size_t>(state.range(0)), 'Q') + R"("}]})";
    for (auto _ : state) benchmark::DoNotOptimize(read_json_text(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadImageReply)->Arg(1 << 10)->Arg(3 << 19);

void BM_DumpPageReply(benchmark::State& state) {
    OrderedJson reply = OrderedJson::object();
    reply["html"] = std::string(20000, 'x') + "中文";
    reply["errors"] = OrderedJson::array();
    reply["warnings"] = OrderedJson::array({"w1", "w2"});
    reply["leaf_count"] = 120;
    if (state.range(0)) reply["html"] = reply["html"].get<std::string>() + "\xFF";  // one invalid byte
    for (auto _ : state) benchmark::DoNotOptimize(dump_json(reply));
}
BENCHMARK(BM_DumpPageReply)->Arg(0)->Arg(1);

// A command answering with one long text, such as a preview page: 1 MB of markup.
void BM_DumpTextReply(benchmark::State& state) {
    std::string page;
    while (page.size() < (std::size_t{1} << 20)) page += "<p style=\"margin:0\">ä¸­æ text\n</p>";
    const OrderedJson reply(page);
    for (auto _ : state) benchmark::DoNotOptimize(dump_json(reply));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_DumpTextReply);

}  // namespace
}  // namespace quorvel::json
