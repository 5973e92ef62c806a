#pragma once
// One running copy of the program per data folder. Two copies on one folder would each keep
// their own view of the page's storage, and the later writer's values would win; so a later
// start hands over to the copy that runs, whose window comes to the front, and ends. The
// copies meet on the session bus under a name made from the folder, and a lock file in the
// folder keeps them apart where there is no session bus.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gio/gio.h>

namespace quorvel::shell {

// The application id that stands for one data folder: the same folder always gives the same
// id, and another folder (another test run's, another user's) another one.
std::string copy_id(std::string_view data_folder);

// The lock file's name inside the data folder.
inline constexpr std::string_view LOCK_FILE = "running.lock";

class SingleCopy {
public:
    // Claims `data_folder` (created when missing) for this process. When another copy holds
    // it, that copy is asked to come to the front (when the session bus reaches it) and the
    // claim is not granted.
    static SingleCopy claim(const std::string& data_folder);

    SingleCopy(SingleCopy&& other) noexcept;
    SingleCopy& operator=(SingleCopy&&) = delete;
    SingleCopy(const SingleCopy&) = delete;
    SingleCopy& operator=(const SingleCopy&) = delete;
    ~SingleCopy();

    // False when another copy runs on the folder: this one should end.
    bool granted() const { return granted_; }
    // On the granted copy: `raise` runs on the main loop each time a later start hands over.
    void on_later_start(std::function<void()> raise);

private:
    SingleCopy() = default;

    bool granted_ = true;
    GApplication* app_ = nullptr;
    int lock_fd_ = -1;
    std::unique_ptr<std::function<void()>> raise_;
};

}  // namespace quorvel::shell
