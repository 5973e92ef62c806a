/*
 * Checks that tasks posted to a MainQueue, from this or other threads, run later on the thread
 * that drives GLib's default main context. The tests post first and then turn the loop themselves
 * through spin_until, until a task sets the flag that ends it. Since the tasks run inside that
 * loop on the test's own thread, they write to plain locals without a lock.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <mutex>
#include <thread>
#include <vector>

#include "page_call/main_queue.hpp"

using quorvel::shell::MainQueue;

namespace {

// Runs the default main context until `done` or a time limit.
void spin_until(const bool& done) {
    // Five seconds in microseconds. The iterations do not block, so the limit is checked even when
    // no task arrives; done has to be a reference, since a task changes it meanwhile.
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

TEST(MainQueue, RunsTasksOnTheMainLoopInPostingOrder) {
    auto queue = std::make_shared<MainQueue>();
    std::vector<int> seen;
    bool done = false;
    for (int i = 0; i < 100; ++i) queue->post([&seen, i] { seen.push_back(i); });
    queue->post([&done] { done = true; });
    EXPECT_TRUE(seen.empty());  // nothing runs before the loop does
    spin_until(done);
    ASSERT_TRUE(done);
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i) expected.push_back(i);
    EXPECT_EQ(seen, expected);
}

TEST(MainQueue, KeepsEachThreadsOrderAndRunsOnTheMainThread) {
    auto queue = std::make_shared<MainQueue>();
    const std::thread::id main_id = std::this_thread::get_id();
    std::vector<std::pair<int, int>> seen;
    bool off_main = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                queue->post([&, t, i] {
                    if (std::this_thread::get_id() != main_id) off_main = true;
                    seen.emplace_back(t, i);
                });
            }
        });
    }
    // Joining first puts done behind all 4 * 200 = 800 tasks, so once it is set each of them has
    // run. Order is checked per thread, as the threads may interleave.
    for (auto& th : threads) th.join();
    bool done = false;
    queue->post([&done] { done = true; });
    spin_until(done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(off_main);
    ASSERT_EQ(seen.size(), 800u);
    std::vector<int> next(4, 0);
    for (const auto& [t, i] : seen) {
        int& expected = next[static_cast<std::size_t>(t)];
        EXPECT_EQ(i, expected) << "thread " << t;
        expected = i + 1;
    }
}

// The exception has to be stopped at its own task, or the one behind it would not run.
TEST(MainQueue, AThrowingTaskDoesNotStopTheOthers) {
    auto queue = std::make_shared<MainQueue>();
    bool after = false;
    queue->post([] { throw std::runtime_error("boom"); });
    queue->post([&after] { after = true; });
    spin_until(after);
    EXPECT_TRUE(after);
}

// The inner task is posted while the first runs, when the second is already waiting, so it goes
// behind that one.
TEST(MainQueue, TasksPostedWhileDrainingRunLater) {
    auto queue = std::make_shared<MainQueue>();
    std::vector<int> seen;
    bool done = false;
    queue->post([&] {
        seen.push_back(1);
        queue->post([&] {
            seen.push_back(3);
            done = true;
        });
    });
    queue->post([&] { seen.push_back(2); });
    spin_until(done);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

}  // namespace
