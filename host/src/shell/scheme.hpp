#pragma once
#include "shell/state.hpp"

namespace quorvel::shell {

// Serves the embedded page on "app://localhost/...".
void register_app_scheme(ShellState& state);

}  // namespace quorvel::shell
