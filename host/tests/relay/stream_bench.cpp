// Measures the stream relay against the local server: a 10 MB reply streamed in frames,
// time from the server's last byte to the relay's last event, throughput, and the peak
// resident memory of the relaying process while streaming. The server runs in a child
// process so its own buffers do not count. Prints figures; asserts nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "relay/commands.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace {

using namespace quorvel::relay;
using testing::MockServer;
using testing::Script;
using SteadyClock = std::chrono::steady_clock;

// Counts what arrives and drops it.
class CountingSink : public quorvel::bridge::EventSink {
public:
    // Every event is counted, but only string payloads add bytes, read by reference so that
    // measuring makes no copy of the text. The llm-done- event sets done_at, on which the relay
    // and tail times rest; without it, done_at stays at the clock's epoch.
    void emit(std::string_view name, const quorvel::bridge::OrderedJson& payload) override {
        bytes += payload.is_string() ? payload.get_ref<const std::string&>().size() : 0;
        ++events;
        if (name.starts_with("llm-done-")) done_at = SteadyClock::now();
        last_at = SteadyClock::now();
    }
    std::size_t bytes = 0, events = 0;
    SteadyClock::time_point done_at{}, last_at{};
};

// VmHWM is the highest resident size since the last reset. stol skips the padding before the
// number and stops at the unit after it; -1 means that the line was not found.
long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

long current_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// On Linux, writing 5 to clear_refs lowers the recorded peak to the present resident size. Without
// it, each run would report the highest peak of all runs before it.
void reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct Figures {
    double server_ms, relay_ms, tail_ms, mb_per_s;
    long rss_before, peak;
    std::size_t events;
};

// Plain integers, so the struct can cross the pipe as raw bytes. The times are steady clock ticks.
struct ServerTimes {
    std::int64_t port = 0, started = 0, finished = 0;
};

// The two processes take turns over two pipes: the child sends its port, the parent streams the
// reply and sends one byte, and the child answers with its times. Changing the order of these
// reads and writes on one side only would leave both waiting.
Figures run_once(std::size_t total, std::size_t frame) {
    int to_parent[2], to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        // The server: one streamed reply, then its timestamps back to the parent.
        const std::string piece(frame, 'x');
        Script script = Script::chunked(200, {{"Content-Type", "text/event-stream"}});
        // Whole frames are sent until the total is reached, so the reply can run over: 10,000,000
        // bytes in frames of 1024 take 9766 frames, or 10,000,384 bytes.
        for (std::size_t sent = 0; sent < total; sent += frame) script.chunk(piece);
        script.end_chunks();
        ServerTimes times;
        {
            MockServer server;
            server.push(std::move(script));
            times.port = server.port();
            (void)!write(to_parent[1], &times.port, sizeof times.port);
            // Blocks until the parent has finished, which keeps the server alive for the whole
            // transfer.
            char go;
            (void)!read(to_child[0], &go, 1);  // the parent has its answer
            times.started = server.last_started().time_since_epoch().count();
            times.finished = server.last_finished().time_since_epoch().count();
        }
        (void)!write(to_parent[1], &times, sizeof times);
        // Leaves without flushing the stdio buffers copied by fork; a normal exit could print the
        // parent's pending table lines a second time.
        _exit(0);
    }
    ServerTimes times;
    (void)!read(to_parent[0], &times.port, sizeof times.port);

    RelayConfig config = testing::test_config();
    config.llm_stream_timeout = std::chrono::milliseconds(60'000);
    auto sink = std::make_shared<CountingSink>();
    auto t = testing::make_call("llm_stream", {{"url", "http://127.0.0.1:" + std::to_string(times.port) + "/v1/chat"},
                                               {"body", R"({"stream":true})"},
                                               {"eventId", "bench"}});
    t.call.events = sink;
    // The reset comes right before the baseline is read, so both figures start from the same
    // state.
    reset_peak();
    const long before = current_rss_kib();
    const auto start = SteadyClock::now();
    run_llm_stream(t.call, config);
    const auto end = SteadyClock::now();
    // Read before the pipe traffic and the arithmetic, so that the peak covers the relay alone.
    const long peak = peak_rss_kib();
    (void)!write(to_child[1], "g", 1);
    (void)!read(to_parent[0], &times, sizeof times);
    waitpid(child, nullptr, 0);
    // Both processes hold all four ends after the fork. The parent closes its own here, or each of
    // the fifteen runs would leave four descriptors open.
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);

    // Ticks from the child can be compared with the parent's because the steady clock on Linux is
    // shared by all processes of the machine.
    const SteadyClock::time_point started{SteadyClock::duration(times.started)};
    const SteadyClock::time_point finished{SteadyClock::duration(times.finished)};
    Figures f;
    f.server_ms = std::chrono::duration<double, std::milli>(finished - started).count();
    f.relay_ms = std::chrono::duration<double, std::milli>(sink->done_at - start).count();
    f.tail_ms = std::chrono::duration<double, std::milli>(sink->done_at - finished).count();
    // Divides by the time until run_llm_stream returned, not by relay_ms, which ends at the done
    // event.
    f.mb_per_s = static_cast<double>(sink->bytes) / 1e6 / std::chrono::duration<double>(end - start).count();
    f.rss_before = before;
    f.peak = peak;
    f.events = sink->events;
    if (sink->bytes < total) std::printf("warning: only %zu of %zu bytes arrived\n", sink->bytes, total);
    return f;
}

}  // namespace

int main() {
    constexpr std::size_t TOTAL = 10u * 1000u * 1000u;
    std::printf("llm_stream relay, %zu bytes streamed from the local server (median of 5 runs)\n", TOTAL);
    std::printf("%8s %8s %12s %12s %12s %10s %12s %12s\n", "frame", "events", "server ms", "relay ms", "tail ms",
                "MB/s", "rss KiB", "peak KiB");
    for (std::size_t frame : {1024u, 16384u, 65536u}) {
        std::vector<Figures> runs;
        for (int i = 0; i < 5; ++i) runs.push_back(run_once(TOTAL, frame));
        std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.relay_ms < b.relay_ms; });
        // Index 2 of five sorted runs is the median by relay time. The other columns come from
        // that same run and are not medians of their own.
        const Figures& m = runs[2];
        std::printf("%8zu %8zu %12.1f %12.1f %12.2f %10.1f %12ld %12ld\n", frame, m.events, m.server_ms, m.relay_ms,
                    m.tail_ms, m.mb_per_s, m.rss_before, m.peak);
    }
    return 0;
}
