#pragma once
// Runs tasks on the GTK main loop in the order they were posted, from any thread. Replies
// and events share one queue, so an event posted before a reply reaches the page first.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace quorvel::shell {

class MainQueue : public std::enable_shared_from_this<MainQueue> {
public:
    void post(std::function<void()> task);

private:
    static int drain(void* self);
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
};

}  // namespace quorvel::shell
