#pragma once
// Closing the window while the page holds unsaved work. The page raises a guard
// (window:guard_close); while it stands, a close request (the title bar's button, Ctrl+Q, the
// window manager) is handed to the page as the event "window-close-requested" instead of
// closing, and the page ends it with window:destroy once the user has chosen.
#include <string_view>

#include "shell/state.hpp"

namespace quorvel::shell {

inline constexpr std::string_view CLOSE_REQUESTED_EVENT = "window-close-requested";

Plugin close_guard_plugin();  // window:guard_close, window:destroy

// The window's delete-event; and a new page in the view drops a guard the old one left.
void connect_close_guard(ShellState& state);
void connect_close_guard_view(ShellState& state, WebKitWebView* view);

}  // namespace quorvel::shell
