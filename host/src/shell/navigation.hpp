#pragma once
#include "shell/state.hpp"

namespace quorvel::shell {

// Keeps the view on the page's origin and opens https links in the system browser.
void connect_navigation(ShellState& state, WebKitWebView* view);
// Saves page downloads to the Downloads folder under a name that takes no existing file.
void connect_downloads(ShellState& state);

}  // namespace quorvel::shell
