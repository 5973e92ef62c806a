#pragma once
#include "shell/state.hpp"

namespace quorvel::shell {

// Window "main": size, minimum, centred, undecorated, icon, Ctrl+Q; closing it ends the loop.
void create_main_window(ShellState& state);

// A web view on the shared context and content manager, wired for navigation, dragging,
// closing and the undo and redo keys, placed in the main window.
WebKitWebView* create_view(ShellState& state, bool controlled_by_automation);

// Shows the main window above the others and gives it the focus (a later start handed over).
void bring_to_front(ShellState& state);

}  // namespace quorvel::shell
