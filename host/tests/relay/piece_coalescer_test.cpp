// Joining a stream's pieces into fewer chunk events: the timing rule on a clock the test
// moves, and the events one stream sends, in order, with nothing lost.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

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
        {0, "a", "a"},        // the first piece goes at once
        {5, "b", ""},         // within the interval: waits
        {10, "c", ""},
        {16, "d", "bcd"},     // the interval since "a" has passed
        {20, "", ""},         // an empty piece changes nothing
        {100, "e", "e"},      // after a quiet spell: at once
        {101, "0123456789", "0123456789"},  // the waiting text reached the size
        {102, "f", ""},
    };
    PieceCoalescer pieces(milliseconds(16), 10);
    const Clock::time_point t0{};
    for (const Step& s : steps) {
        EXPECT_EQ(pieces.add(s.piece, t0 + milliseconds(s.at_ms)), s.sent) << s.at_ms;
    }
    EXPECT_EQ(pieces.due(), t0 + milliseconds(101 + 16));
    EXPECT_EQ(pieces.take(t0 + milliseconds(103)), "f");
    EXPECT_EQ(pieces.due(), std::nullopt);
    EXPECT_EQ(pieces.take(t0 + milliseconds(104)), "");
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
        CoalescedEvents events(&sink, "llm-chunk-x", std::chrono::hours(1), 1 << 20);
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
    CoalescedEvents events(&sink, "llm-chunk-x", milliseconds(20), 1 << 20);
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
    CoalescedEvents events(&sink, "llm-chunk-x", milliseconds(1), 3);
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
    CoalescedEvents events(&sink, "llm-chunk-x", std::chrono::hours(1), 1 << 20);
    events.add("a");
    events.add("b");
    events.finish();
    sink.emit("llm-done-x", bridge::OrderedJson(nullptr));
    const auto got = sink.events();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], (std::pair<std::string, std::string>{"llm-chunk-x", "b"}));
    EXPECT_EQ(got[2].first, "llm-done-x");
}

}  // namespace
}  // namespace quorvel::relay
