// Joining a stream's pieces into fewer chunk events: the timing rule on a clock the test
// moves, the bound on what a page that is behind holds, and the events one stream sends, in
// order, with nothing lost.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "quorvel/engine/text.hpp"

#include "relay/llm_stream.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {
namespace {

using Clock = PieceCoalescer::Clock;
using std::chrono::milliseconds;

TEST(PieceCoalescer, SendsAfterAQuietIntervalAndJoinsWhatFollowsClosely) {
    struct Step {
        int at_ms;
        std::string piece;
        std::string sent;  // what add() gives back
    };
    const std::vector<Step> steps = {
        {0, "a", "a"},  // the first piece goes at once
        {5, "b", ""},   // within the interval: waits
        {10, "c", ""},
        {16, "d", "bcd"},                   // the interval since "a" has passed
        {20, "", ""},                       // an empty piece changes nothing
        {100, "e", "e"},                    // after a quiet spell: at once
        {101, "0123456789", "0123456789"},  // the waiting text reached the size
        {102, "f", ""},
    };
    PieceCoalescer pieces({milliseconds(16), 10});
    const Clock::time_point t0{};
    for (const Step& s : steps) {
        EXPECT_EQ(pieces.add(s.piece, t0 + milliseconds(s.at_ms)), s.sent) << s.at_ms;
    }
    EXPECT_EQ(pieces.due(), t0 + milliseconds(101 + 16));
    EXPECT_EQ(pieces.take(t0 + milliseconds(103)), "f");
    EXPECT_EQ(pieces.due(), std::nullopt);
    EXPECT_EQ(pieces.take(t0 + milliseconds(104)), "");
}

TEST(PieceCoalescer, APageThatIsBehindGetsNothingMoreUntilItTakesAnEvent) {
    enum class Op { Add, Taken, Take };
    struct Step {
        Op op;
        std::string text;  // the piece added, or the event taken
        std::string sent;  // what add() or take() gives back
        bool room;         // has_room() afterwards
        bool due;          // due() afterwards
    };
    // At most 4 bytes out with the page, an event at most 7 bytes; no interval, so only the
    // page's pace holds text back. "中" is three bytes.
    const std::vector<Step> steps = {
        {Op::Add, "ab", "ab", true, false},     {Op::Add, "cd", "cd", true, false},
        {Op::Add, "ef", "", true, false},     // four bytes the page has not run: waits
        {Op::Add, "中中", "", false, false},  // eight bytes wait: no room for more
        {Op::Taken, "ab", "", false, true},   // the page ran one: the waiting text is due
        {Op::Take, "", "ef中", true, false},  // cut before the character that would not fit
        {Op::Taken, "cd", "", true, false},   // still five bytes out
        {Op::Taken, "ef中", "", true, true},    {Op::Take, "", "中", true, false},
        {Op::Taken, "中中中", "", true, false},  // more than is out changes nothing
        {Op::Add, "f", "f", true, false},
    };
    PieceCoalescer pieces({std::chrono::milliseconds(0), 1, 4, 7});
    const Clock::time_point t0{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        switch (s.op) {
            case Op::Add: EXPECT_EQ(pieces.add(s.text, t0), s.sent) << i; break;
            case Op::Taken: pieces.taken(s.text.size()); break;
            case Op::Take: EXPECT_EQ(pieces.take(t0), s.sent) << i; break;
        }
        EXPECT_EQ(pieces.has_room(), s.room) << i;
        EXPECT_EQ(pieces.due().has_value(), s.due) << i;
    }
    EXPECT_EQ(pieces.in_flight(), 1u);
}

TEST(PieceCoalescer, ABoundedPageGetsEveryByteInOrderInWholeCharacters) {
    // Random pieces of text with one- to four-byte characters, cut anywhere by the decoder's
    // caller, and a page that takes events at random moments: the events are whole UTF-8,
    // never longer than the limit, never more out with the page than allowed (and the one
    // event that crossed it), and together the text.
    const std::vector<std::string> alphabet = {"a", "\n", "é", "中", "😀", "data: "};
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        const std::size_t max_event = 4 + random() % 12;
        const std::size_t max_in_flight = 1 + random() % 20;
        PieceCoalescer pieces({std::chrono::milliseconds(0), 1 + random() % 8, max_in_flight, max_event});
        std::string text;
        for (int i = 0; i < 400; ++i) text += alphabet[random() % alphabet.size()];
        Utf8StreamDecoder decoder;
        std::string received;
        std::deque<std::size_t> out;  // the sizes of the events the page has not run
        std::size_t most_waiting = 0;
        const auto receive = [&](const std::string& event) {
            if (event.empty()) return;
            EXPECT_TRUE(engine::text::is_valid_utf8(event));
            EXPECT_LE(event.size(), max_event);
            EXPECT_LT(pieces.in_flight(), max_in_flight + event.size());
            out.push_back(event.size());
            received += event;
        };
        std::size_t at = 0;
        const Clock::time_point t0{};
        while (at < text.size() || pieces.waiting() > 0) {
            if (random() % 3 == 0 && !out.empty()) {
                pieces.taken(out.front());
                out.pop_front();
            }
            if (pieces.due()) receive(pieces.take(t0));
            // The reader hands over a piece only while there is room, as the transfer does.
            if (at < text.size() && pieces.has_room()) {
                const std::size_t length = std::min<std::size_t>(1 + random() % 9, text.size() - at);
                receive(pieces.add(decoder.feed(std::string_view(text).substr(at, length)), t0));
                at += length;
                most_waiting = std::max(most_waiting, pieces.waiting());
            }
        }
        EXPECT_EQ(received, text) << round;
        // Below the limit before the last piece, which the decoder may have made three bytes longer.
        EXPECT_LT(most_waiting, max_event + 12) << round;
    }
}

// Records chunk events and wakes a waiting test on each.
class Recorder : public bridge::EventSink {
public:
    void emit(std::string_view name, const bridge::OrderedJson& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(name), payload.is_string() ? payload.get<std::string>() : payload.dump());
        arrived_.notify_all();
    }
    std::vector<std::pair<std::string, std::string>> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    }
    std::string joined() {
        std::string all;
        for (const auto& e : events()) all += e.second;
        return all;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::string, std::string>> events_;
};

TEST(CoalescedEvents, ManyQuickPiecesBecomeFewEventsWithTheSameText) {
    Recorder sink;
    std::string sent;
    {
        // An interval far longer than the test: everything after the first piece waits for finish().
        CoalescedEvents events(&sink, "llm-chunk-x", {std::chrono::hours(1), 1 << 20});
        for (int i = 0; i < 1000; ++i) {
            const std::string piece = "data: " + std::to_string(i) + "\n\n";
            sent += piece;
            events.add(piece);
        }
        events.finish();
    }
    const auto got = sink.events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].second, "data: 0\n\n");
    EXPECT_EQ(sink.joined(), sent);
    for (const auto& e : got) EXPECT_EQ(e.first, "llm-chunk-x");
}

TEST(CoalescedEvents, WaitingTextGoesOutWhenDueWithoutAnotherPiece) {
    Recorder sink;
    CoalescedEvents events(&sink, "llm-chunk-x", {milliseconds(20), 1 << 20});
    events.add("one");
    events.add("two");  // waits: no further piece comes to carry it
    ASSERT_TRUE(sink.wait_for(2));
    EXPECT_EQ(sink.events()[1].second, "two");
    events.finish();
    EXPECT_EQ(sink.events().size(), 2u);  // nothing left to send
}

TEST(CoalescedEvents, CharactersAndTagsCutBetweenFramesArriveWhole) {
    // Frames as a server might cut them: inside "中" (E4 B8 AD), inside "<think>" and "</think>".
    const std::vector<std::string> frames = {"data: <th", "ink>\xE4", "\xB8", "\xAD想</thi", "nk>答\n\n", "\xE4"};
    Recorder sink;
    Utf8StreamDecoder decoder;
    CoalescedEvents events(&sink, "llm-chunk-x", {milliseconds(1), 3});
    for (const auto& f : frames) {
        events.add(decoder.feed(f));
        std::this_thread::sleep_for(milliseconds(2));  // some frames wait, some go at once
    }
    events.add(decoder.finish());
    events.finish();
    EXPECT_EQ(sink.joined(), "data: <think>中想</think>答\n\n\xEF\xBF\xBD");
    for (const auto& e : sink.events()) EXPECT_FALSE(e.second.empty());
}

TEST(CoalescedEvents, FinishSendsWhatWaitsBeforeTheEventsThatFollow) {
    Recorder sink;
    CoalescedEvents events(&sink, "llm-chunk-x", {std::chrono::hours(1), 1 << 20});
    events.add("a");
    events.add("b");
    events.finish();
    sink.emit("llm-done-x", bridge::OrderedJson(nullptr));
    const auto got = sink.events();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], (std::pair<std::string, std::string>{"llm-chunk-x", "b"}));
    EXPECT_EQ(got[2].first, "llm-done-x");
}

// A page that runs an event only when the test lets it: events are recorded as they come,
// and their taken-callbacks wait until take_one().
class HeldPage : public bridge::EventSink {
public:
    void emit(std::string_view name, const bridge::OrderedJson& payload) override {
        emit_tracked(name, payload, [] {});
    }
    void emit_tracked(std::string_view name, const bridge::OrderedJson& payload, std::function<void()> taken) override {
        std::lock_guard lock(mutex_);
        texts_.push_back(payload.is_string() ? payload.get<std::string>() : std::string(name));
        held_.push_back(std::move(taken));
        changed_.notify_all();
    }
    void take_one() {
        std::function<void()> taken;
        {
            std::lock_guard lock(mutex_);
            ASSERT_FALSE(held_.empty());
            taken = std::move(held_.front());
            held_.pop_front();
        }
        taken();
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return texts_.size() >= count; });
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
    std::deque<std::function<void()>> held_;
};

TEST(CoalescedEvents, APageThatIsBehindHoldsLittleAndTheRestWaitsJoined) {
    HeldPage page;
    std::mutex mutex;
    std::condition_variable cv;
    int room_again = 0;
    {
        // At most six bytes out with the page, events of at most eight.
        CoalescedEvents events(&page, "llm-chunk-x", {milliseconds(0), 1, 6, 8}, [&] {
            std::lock_guard lock(mutex);
            ++room_again;
            cv.notify_all();
        });
        events.add("one");
        events.add("two");
        // The page has run neither: what follows waits, joined, until a whole event's worth waits.
        std::string waiting;
        for (const std::string piece : {"中", "文", "中"}) {
            ASSERT_TRUE(events.has_room()) << waiting;
            events.add(piece);
            waiting += piece;
        }
        EXPECT_FALSE(events.has_room());
        EXPECT_EQ(page.texts(), (std::vector<std::string>{"one", "two"}));

        page.take_one();
        // The next event goes as soon as the page has taken one, cut between characters, and
        // the reader hears that there is room again.
        ASSERT_TRUE(page.wait_for(3));
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return room_again == 1; }));
        }
        EXPECT_EQ(page.texts()[2], "中文");
        EXPECT_TRUE(events.has_room());
        events.add("y");
        // The stream ends while the page is still behind: the rest goes, then the closing event.
        events.finish();
        page.emit("llm-done-x", bridge::OrderedJson(nullptr));
    }
    EXPECT_EQ(page.texts(), (std::vector<std::string>{"one", "two", "中文", "中y", "llm-done-x"}));
}
}  // namespace
}  // namespace quorvel::relay
