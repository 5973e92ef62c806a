/*
 * Keeps judging apart from looking: draws_on_processor_here reads the environment and device files
 * into a GlDeviceFacts, and draws_on_processor decides from those facts alone.
 */
#include "shell/gl_device.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorvel::shell {

namespace {
// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: any value but a false one turns it on.
bool truthy(std::string_view value) {
    return !value.empty() && value != "0" && value != "false" && value != "no" && value != "n" && value != "off";
}

bool software_gallium(std::string_view driver) {
    return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}
}  // namespace

bool draws_on_processor(const GlDeviceFacts& facts) {
    // A request in the environment wins even where a device exists. Without one, either kind of
    // device is enough for false.
    if (truthy(facts.libgl_always_software) || software_gallium(facts.gallium_driver)) return true;
    return !facts.render_node && !facts.nvidia_device;
}

bool has_render_node(const std::string& dri_folder) {
    std::error_code error;
    // With the error_code overloads a missing or unreadable folder does not throw; the loop ends
    // and the answer is false.
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

bool draws_on_processor_here() {
    std::error_code error;
    return draws_on_processor(GlDeviceFacts{
        .libgl_always_software = env("LIBGL_ALWAYS_SOFTWARE"),
        .gallium_driver = env("GALLIUM_DRIVER"),
        .render_node = has_render_node("/dev/dri"),
        .nvidia_device = std::filesystem::exists("/dev/nvidiactl", error),
    });
}

}  // namespace quorvel::shell
