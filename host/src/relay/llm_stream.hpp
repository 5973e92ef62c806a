#pragma once
// Joining a streamed reply's pieces: a fast server sends thousands of small frames, and each
// event costs the page a script run, so the pieces that arrive within one short interval go
// out as one event. Nothing is dropped or reordered: the events' texts put together are the
// pieces put together.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "wire/call.hpp"

namespace quorvel::relay {

// The timing rule alone, on a clock the caller reads. A piece that comes after a quiet interval
// goes at once; pieces that follow it closely wait until the interval since the last sending
// has passed, or until the waiting text reaches `max_bytes`.
class PieceCoalescer {
public:
    using Clock = std::chrono::steady_clock;

    PieceCoalescer(Clock::duration interval, std::size_t max_bytes) : interval_(interval), max_bytes_(max_bytes) {}

    // The text to send now (what waited, then `text`), or empty when it waits.
    std::string add(std::string_view text, Clock::time_point now);
    // When the waiting text is due; none when nothing waits.
    std::optional<Clock::time_point> due() const;
    // Everything that waits, counted as sent at `now`.
    std::string take(Clock::time_point now);

private:
    Clock::duration interval_;
    std::size_t max_bytes_;
    std::string pending_;
    std::optional<Clock::time_point> last_sent_;
};

// One stream's chunk events through a PieceCoalescer, with a timer thread that sends waiting
// text when it falls due even if no further piece comes. `finish` sends what is left and stops
// the timer: the events that close the stream go after it.
class CoalescedEvents {
public:
    static constexpr auto INTERVAL = std::chrono::milliseconds(16);
    static constexpr std::size_t MAX_BYTES = 8 * 1024;

    CoalescedEvents(bridge::EventSink* sink, std::string name, PieceCoalescer::Clock::duration interval = INTERVAL,
                    std::size_t max_bytes = MAX_BYTES);
    CoalescedEvents(const CoalescedEvents&) = delete;
    CoalescedEvents& operator=(const CoalescedEvents&) = delete;

    void add(std::string_view text);
    void finish();

private:
    void send_locked(const std::string& text);
    void run(std::stop_token stop);

    bridge::EventSink* sink_;
    std::string name_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    PieceCoalescer pieces_;
    std::jthread timer_;  // last: stopped and joined before the members it uses go
};

}  // namespace quorvel::relay
