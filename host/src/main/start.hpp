#pragma once
#include <string>

#include "shell/runtime.hpp"

namespace quorvel::main {

struct StartOptions {
    // Set by the automation build only; the product always uses the fixed gateway.
    std::string weread_gateway{};
    // A top-frame script installed only in the end-to-end build.
    std::string automation_script{};
};

// The whole program: builder, plugins, dispatcher, the context built on its own thread,
// then the window's event loop. Returns the exit status (101 on a start-up failure).
int start(shell::RunMode mode, StartOptions options = {});

}  // namespace quorvel::main
