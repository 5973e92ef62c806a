#pragma once
#include <span>

#include "assets/page_files.hpp"
#include "shell/context.hpp"

namespace quorvel::main {

// The embedded page-file record that start-up hands to the context thread.
struct PageFileRecord {
    assets::PageFiles files;
    std::span<const unsigned char> window_icon_rgba;
};

// Builds the application context. Throws only on a defect of the build's constants.
shell::AppContext inner(PageFileRecord record);

}  // namespace quorvel::main
