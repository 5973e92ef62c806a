#pragma once
#include <string>

#include "shell/runtime.hpp"

namespace quorvel::main {

// The whole program: builder, plugins, dispatcher, the context built on its own thread,
// then the window's event loop. Returns the exit status (101 on a start-up failure).
// `automation_script` is installed only in the end-to-end build.
int start(shell::RunMode mode, std::string automation_script = {});

}  // namespace quorvel::main
