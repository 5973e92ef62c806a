#pragma once
// Collects the replies a responder sends, from any thread, and waits for them.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "wire/call.hpp"

namespace quorvel::test {

struct ReplyCapture {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<bridge::Reply> replies;

    bridge::ReplySink sink() {
        return [this](bridge::Reply r) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(r));
            cv.notify_all();
        };
    }

    // Waits for a first reply from a task thread; the limit only keeps a broken test from
    // hanging the run.
    bool wait_for_reply() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [this] { return !replies.empty(); });
    }

    std::size_t count() {
        std::lock_guard lock(mutex);
        return replies.size();
    }

    bridge::Reply only() {
        std::lock_guard lock(mutex);
        return replies.size() == 1 ? replies.front() : bridge::Reply{false, "<expected exactly one reply>"};
    }
};

// A rejection's text as the page would receive it.
inline std::string rejection_text(const bridge::Reply& r) {
    auto v = bridge::Json::parse(r.json);
    return v.is_string() ? v.get<std::string>() : "<not a string: " + r.json + ">";
}

}  // namespace quorvel::test
