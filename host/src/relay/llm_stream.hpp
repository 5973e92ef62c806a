#pragma once
// Joining a streamed reply's pieces and pacing them to the page. A fast server sends
// thousands of small frames, and each event costs the page a script run, so the pieces that
// arrive within one short interval go out as one event. A page that falls behind holds only
// a bounded amount of text it has not run yet; meanwhile what arrives waits here, joined into
// one larger event, and once a whole event's worth waits the reader stops taking pieces (the
// transfer pauses) until the page catches up. The bound counts bytes, not events: the report
// that the page has run an event comes back through both processes' main loops, so a page
// that keeps up still has several small events on their way. Nothing is dropped or
// reordered: the events' texts put together are the pieces put together.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "wire/call.hpp"

namespace quorvel::relay {

struct CoalescingLimits {
    static constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();
    // Pieces that follow a sending this closely wait, unless they reach `max_bytes`.
    std::chrono::steady_clock::duration interval = std::chrono::milliseconds(16);
    std::size_t max_bytes = 8 * 1024;
    // Text sent that the page has not taken yet; while this much is out, nothing is sent.
    std::size_t max_in_flight = UNLIMITED;
    // The most text one event carries; once this much waits there is no room for more.
    std::size_t max_event_bytes = UNLIMITED;
};

// The rule alone, on a clock the caller reads. A piece that comes after a quiet interval
// goes at once; pieces that follow it closely wait until the interval since the last sending
// has passed, or until the waiting text reaches `max_bytes`. Nothing goes while the page
// holds `max_in_flight` bytes or more, and no event is longer than `max_event_bytes`, cut
// only between characters (the text it is given is whole UTF-8).
class PieceCoalescer {
public:
    using Clock = std::chrono::steady_clock;

    explicit PieceCoalescer(CoalescingLimits limits) : limits_(limits) {}

    // The text to send now, or empty when it waits.
    std::string add(std::string_view text, Clock::time_point now);
    // When the waiting text is due; none when nothing waits or the page must take an event first.
    std::optional<Clock::time_point> due() const;
    // Up to one event of the waiting text, counted as sent at `now`.
    std::string take(Clock::time_point now);
    // The page has taken an event of `size` bytes.
    void taken(std::size_t size);
    // False once a whole event's worth of text waits.
    bool has_room() const { return pending_.size() < limits_.max_event_bytes; }
    std::size_t waiting() const { return pending_.size(); }
    std::size_t in_flight() const { return in_flight_; }  // bytes

private:
    CoalescingLimits limits_;
    std::string pending_;
    std::size_t in_flight_ = 0;
    std::optional<Clock::time_point> last_sent_;
};

// One stream's chunk events through a PieceCoalescer, with a timer thread that sends waiting
// text when it falls due even if no further piece comes, or when the page takes an event.
// `finish` sends what is left and stops the timer: the events that close the stream go
// after it.
class CoalescedEvents {
public:
    // A page that is behind holds at most 1 MiB to run (and one event's overshoot), in events
    // of up to 512 KiB, and 512 KiB more waits here.
    static constexpr CoalescingLimits LIMITS{std::chrono::milliseconds(16), 8 * 1024, std::size_t{1} << 20,
                                             std::size_t{512} << 10};

    // `room_again` is called, on the timer thread, when there is room again after
    // `has_room` said there was none.
    CoalescedEvents(bridge::EventSink* sink, std::string name, CoalescingLimits limits = LIMITS,
                    std::function<void()> room_again = {});
    CoalescedEvents(const CoalescedEvents&) = delete;
    CoalescedEvents& operator=(const CoalescedEvents&) = delete;

    void add(std::string_view text);
    bool has_room();
    void finish();

private:
    // What the page's taken-callbacks reach; they may come after this object has gone.
    struct Shared {
        explicit Shared(CoalescingLimits limits) : pieces(limits) {}
        std::mutex mutex;
        std::condition_variable_any wake;
        PieceCoalescer pieces;
        bool refused = false;  // has_room said no since the last sending
    };

    void send(std::string text);
    void send_due();
    void run(std::stop_token stop);

    bridge::EventSink* sink_;
    std::string name_;
    std::function<void()> room_again_;
    std::shared_ptr<Shared> shared_;
    std::mutex order_;    // held from taking text to emitting it, so events go out in order
    std::jthread timer_;  // last: stopped and joined before the members it uses go
};

}  // namespace quorvel::relay
