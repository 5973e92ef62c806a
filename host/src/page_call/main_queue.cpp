#include "page_call/main_queue.hpp"

#include <glib.h>

namespace quorvel::shell {

namespace {
struct Hold {
    std::shared_ptr<MainQueue> queue;
};
}  // namespace

void MainQueue::post(std::function<void()> task) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        schedule = !std::exchange(scheduled_, true);
    }
    if (schedule) {
        // The source holds the queue alive until it has drained.
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, new Hold{shared_from_this()},
                        [](void* p) { delete static_cast<Hold*>(p); });
    }
}

int MainQueue::drain(void* data) {
    MainQueue& self = *static_cast<Hold*>(data)->queue;
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(self.mutex_);
        batch.swap(self.tasks_);
        self.scheduled_ = false;
    }
    for (auto& task : batch) {
        try {
            task();
        } catch (...) {
            // A failing task must not take the main loop down with it.
        }
    }
    return G_SOURCE_REMOVE;
}

}  // namespace quorvel::shell
