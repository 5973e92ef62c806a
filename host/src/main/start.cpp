#include "main/start.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include <pthread.h>

#include <glib.h>

#include "assets/generated.hpp"
#include "bridge/dispatcher.hpp"
#include "credentials/secret_store.hpp"
#include "wire/network.hpp"
#include "main/context_build.hpp"
#include "relay/network_commands.hpp"

namespace quorvel::main {

namespace {
constexpr size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;
constexpr int FAILURE_STATUS = 101;

struct ContextJob {
    PageFileRecord record;
    std::optional<shell::AppContext> context;
};

void* build_context(void* data) {
    auto& job = *static_cast<ContextJob*>(data);
    try {
        job.context = inner(std::move(job.record));
    } catch (...) {
        job.context.reset();
    }
    return nullptr;
}

// True when the machine has a GPU render node (/dev/dri/renderD*). Without one, every GL
// context is a software rasteriser (llvmpipe under Xvfb, in virtual machines, on remote
// desktops).
bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// The web view paints its page through the GPU by default. With only a software GL that path
// costs several times the CPU painter's time (the home view's first frame took about three
// times as long), so without a render node the web process paints on the CPU; the WebGL sky
// still gets its GL context. A value the user has set is left as it is. Runs before the web
// process starts, which reads it once.
void choose_page_painter() {
    if (!has_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace

int start(shell::RunMode mode, StartOptions options) {
    // The window's builder: the shell's own commands, then the dialog, text-file and clipboard
    // commands (a command runs in the first plugin that names it), and the dispatcher of the
    // program's own commands with the services they use (key store, network, WeRead gateway).
    shell::Builder builder = shell::default_builder();
    builder.plugins.push_back(shell::dialog_plugin());
    builder.plugins.push_back(shell::text_file_plugin());
    builder.plugins.push_back(shell::clipboard_plugin());
    if (mode == shell::RunMode::Automation) builder.automation_script = std::move(options.automation_script);
    auto services = std::make_shared<bridge::Services>(
        bridge::Services{bridge::make_secret_store(), relay::network_commands(), std::move(options.weread_gateway)});
    builder.invoke_handler = [services](bridge::Call&& call) {
        return bridge::invoke_handler(std::move(call), *services);
    };

    // The application context (the embedded page files and the window icon), built on a
    // thread of its own with an 8 MiB stack.
    ContextJob job{PageFileRecord{assets::generated::page_files(), assets::generated::window_icon_rgba()}, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, CONTEXT_STACK_BYTES);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
        return FAILURE_STATUS;
    }
    pthread_setname_np(thread, "gen-app-context");
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fprintf(stderr, "the generated application context failed during creation\n");
        return FAILURE_STATUS;
    }

    // The page's painter is chosen before the web process starts; then the window runs until
    // it closes.
    choose_page_painter();
    try {
        if (auto ran = shell::run(std::move(builder), *job.context, mode); !ran) {
            std::fprintf(stderr, "error while running the application: %s\n", ran.error().c_str());
            return FAILURE_STATUS;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running the application: %s\n", e.what());
        return FAILURE_STATUS;
    }
    return 0;
}

}  // namespace quorvel::main
