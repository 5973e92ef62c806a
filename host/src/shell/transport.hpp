#pragma once
// The bridge between the page and the host: calls in through the web process extension (or
// as POST requests to the application scheme), one reply per call out, events to the page in
// order.
#include <memory>
#include <string>

#include "shell/state.hpp"

namespace quorvel::shell {

// Adds the top-frame start-up script to the state's content manager and sets the state's
// event sink.
void install_transport(ShellState& state);

// Takes the calls the web process extension carries from the view's top frame.
void connect_carrier(ShellState& state, WebKitWebView* view);

// Answers a request for the call path of the application scheme: reads the body, checks it
// and runs the call; the reply follows once the command has answered.
void serve_call(ShellState& state, WebKitURISchemeRequest* request);

// Adds a script that runs in the top frame at document start, before the page's own.
void add_top_frame_script(ShellState& state, const std::string& source);

}  // namespace quorvel::shell
