/*
 * Fills the application context from fixed constants and the embedded record, checking each parsed
 * constant first. A throw here reaches `build_context` in start.cpp, which leaves the job without
 * a context, so `start` returns 101.
 */
#include "main/context_build.hpp"

#include <stdexcept>

namespace quorvel::main {

shell::AppContext inner(PageFileRecord record) {
    shell::AppContext ctx;
    if (!shell::parse_url(shell::DEV_URL, ctx.dev_url)) throw std::runtime_error("invalid development URL");
    if (!shell::parse_semver(shell::VERSION_TEXT, ctx.package.version)) throw std::runtime_error("invalid version");
    ctx.window_pattern = std::string(ctx.window.label);
    if (ctx.window_pattern != "main") throw std::runtime_error("invalid window pattern");
    ctx.window_icon_rgba = record.window_icon_rgba;
    ctx.page_files = record.files;
    return ctx;
}

}  // namespace quorvel::main
