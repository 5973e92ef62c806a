#pragma once
#include "shell/runtime.hpp"

namespace quorvel::main {

// The whole program: builder, plugins, dispatcher, the context built on its own thread,
// then the window's event loop. Returns the exit status (101 on a start-up failure).
int start(shell::RunMode mode);

}  // namespace quorvel::main
