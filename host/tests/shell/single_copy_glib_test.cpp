// One running copy per data folder: the id a folder stands for, the lock file where no session
// bus is reached, and a later start (another process) handing over on a private bus.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "shell/single_copy.hpp"

using quorvel::shell::copy_id;
using quorvel::shell::SingleCopy;

namespace {

constexpr const char* LATER_COPY = "QUORVEL_TEST_LATER_COPY";

// Started again with LATER_COPY set, this program is a later start on that folder: it claims
// the folder and ends, with 0 when it handed over and 3 when the claim was granted.
const int later_copy = [] {
    if (const char* folder = std::getenv(LATER_COPY)) {
        const bool granted = SingleCopy::claim(folder).granted();
        _exit(granted ? 3 : 0);
    }
    return 0;
}();

struct TempFolder {
    std::string path;
    TempFolder() {
        gchar* made = g_dir_make_tmp("single-copy-XXXXXX", nullptr);
        path = made;
        g_free(made);
    }
    ~TempFolder() {
        const std::string lock = path + "/data/" + std::string(quorvel::shell::LOCK_FILE);
        g_remove(lock.c_str());
        g_rmdir((path + "/data").c_str());
        g_rmdir(path.c_str());
    }
};

// Runs this program as a later start on `folder` and the main loop meanwhile (a later start
// asks the running copy over the bus, which answers from its loop) until it has ended and
// `also` holds; its exit code.
int start_later_copy(const std::string& folder, const bool& also) {
    gchar** env = g_environ_setenv(g_get_environ(), LATER_COPY, folder.c_str(), TRUE);
    gchar* argv[] = {const_cast<gchar*>("/proc/self/exe"), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error);
    g_strfreev(env);
    if (!ran) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    struct Ended {
        bool done = false;
        int status = -1;
    } ended;
    g_child_watch_add(
        pid,
        [](GPid child, gint status, gpointer data) {
            auto* e = static_cast<Ended*>(data);
            e->done = true;
            e->status = status;
            g_spawn_close_pid(child);
        },
        &ended);
    // A guard against a hang, not a measure.
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!(ended.done && also) && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(ended.done);
    return ended.done && WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : -1;
}

TEST(SingleCopy, EachFolderHasAValidIdOfItsOwn) {
    const std::string a = copy_id("/home/a/.local/share/com.quorvel.app");
    EXPECT_TRUE(g_application_id_is_valid(a.c_str())) << a;
    EXPECT_EQ(a, copy_id("/home/a/.local/share/com.quorvel.app"));
    EXPECT_NE(a, copy_id("/home/b/.local/share/com.quorvel.app"));
    EXPECT_NE(a, copy_id("/tmp/quorvel-e2e-1/data/com.quorvel.app"));
    EXPECT_TRUE(a.starts_with("com.quorvel.app."));
}

TEST(SingleCopy, WithoutASessionBusTheLockFileKeepsASecondCopyOut) {
    // Only this process's own bus connection is affected; none exists yet.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus", TRUE);
    TempFolder temp;
    const std::string folder = temp.path + "/data";  // made by the claim
    {
        SingleCopy first = SingleCopy::claim(folder);
        ASSERT_TRUE(first.granted());
        EXPECT_TRUE(g_file_test((folder + "/" + std::string(quorvel::shell::LOCK_FILE)).c_str(), G_FILE_TEST_EXISTS));
        EXPECT_FALSE(SingleCopy::claim(folder).granted());
        // Another spelling of the same folder meets the same lock.
        EXPECT_FALSE(SingleCopy::claim(temp.path + "/./data").granted());
    }
    // The first copy has ended: the folder is free again.
    EXPECT_TRUE(SingleCopy::claim(folder).granted());
}

TEST(SingleCopy, ALaterStartHandsOverAndTheFirstIsAskedToComeToTheFront) {
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    {
        TempFolder temp, other;
        const std::string folder = temp.path + "/data";
        SingleCopy first = SingleCopy::claim(folder);
        ASSERT_TRUE(first.granted());
        bool raised = false;
        first.on_later_start([&] { raised = true; });

        EXPECT_EQ(start_later_copy(folder, raised), 0);
        EXPECT_TRUE(raised);

        // A start on another folder is a copy of its own.
        const bool nothing_else = true;
        EXPECT_EQ(start_later_copy(other.path + "/data", nothing_else), 3);
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

}  // namespace
