#pragma once
// The bridge between the page and the host: page messages in, one reply per call out,
// events to the page in order.
#include <memory>
#include <string>

#include "shell/state.hpp"

namespace quorvel::shell {

// Registers the message handler and the top-frame start-up script on the state's content
// manager, and sets the state's event sink.
void install_transport(ShellState& state);

// Adds a script that runs in the top frame at document start, before the page's own.
void add_top_frame_script(ShellState& state, const std::string& source);

}  // namespace quorvel::shell
