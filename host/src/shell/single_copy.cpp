#include "shell/single_copy.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <glib/gstdio.h>

#include "shell/app_config.hpp"

namespace quorvel::shell {

namespace {

// The folder's own path, so that two spellings of one folder (a symbolic link, "..") meet.
std::string canonical(const std::string& folder) {
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
}

void on_activate(GApplication*, gpointer data) {
    auto& raise = *static_cast<std::function<void()>*>(data);
    try {
        if (raise) raise();
    } catch (...) {
        // Nothing may leave a GLib callback.
    }
}

}  // namespace

std::string copy_id(std::string_view data_folder) {
    gchar* sum = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data_folder.data()),
                                             data_folder.size());
    // An id element may not start with a digit; 16 hex digits keep folders apart.
    std::string id = std::string(IDENTIFIER) + ".data_" + std::string(sum, 16);
    g_free(sum);
    return id;
}

SingleCopy SingleCopy::claim(const std::string& data_folder) {
    SingleCopy copy;
    g_mkdir_with_parents(data_folder.c_str(), 0700);
    const std::string folder = canonical(data_folder);

    GApplication* app = g_application_new(copy_id(folder).c_str(), G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    if (g_application_register(app, nullptr, &error)) {
        if (g_application_get_is_remote(app)) {
            // The copy that runs gets "activate" and brings its window to the front.
            g_application_activate(app);
            if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            }
            g_object_unref(app);
            copy.granted_ = false;
            return copy;
        }
        copy.app_ = app;
    } else {
        // No session bus: the lock file alone keeps copies apart.
        g_error_free(error);
        g_object_unref(app);
    }

    // Also with a bus: a copy started on another session's bus uses the same folder.
    const std::string lock_path = folder + "/" + std::string(LOCK_FILE);
    copy.lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (copy.lock_fd_ >= 0 && flock(copy.lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            g_printerr("%s is already running on %s\n", std::string(PRODUCT_NAME).c_str(), folder.c_str());
            copy.granted_ = false;
        } else {
            g_warning("the data folder's lock file could not be taken: %s", g_strerror(errno));
        }
    } else if (copy.lock_fd_ < 0) {
        // A folder that cannot hold the lock cannot hold the page's storage either; the
        // program runs and the web view reports what fails.
        g_warning("the data folder's lock file could not be opened: %s", g_strerror(errno));
    }
    return copy;
}

SingleCopy::SingleCopy(SingleCopy&& other) noexcept
    : granted_(other.granted_),
      app_(std::exchange(other.app_, nullptr)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      raise_(std::move(other.raise_)) {}

SingleCopy::~SingleCopy() {
    if (app_ != nullptr) {
        g_signal_handlers_disconnect_by_func(app_, reinterpret_cast<gpointer>(on_activate), raise_.get());
        g_object_unref(app_);
    }
    if (lock_fd_ >= 0) close(lock_fd_);  // closing releases the lock
}

void SingleCopy::on_later_start(std::function<void()> raise) {
    if (app_ == nullptr) return;
    if (raise_) {
        *raise_ = std::move(raise);
        return;
    }
    raise_ = std::make_unique<std::function<void()>>(std::move(raise));
    g_signal_connect(app_, "activate", G_CALLBACK(on_activate), raise_.get());
}

}  // namespace quorvel::shell
