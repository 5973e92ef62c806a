#pragma once
// Where the view may go: its own origin (and the preview frame's about: documents) stays in
// the view, an https link or new window opens in the system browser, all else is refused.
#include <string_view>

namespace quorvel::shell {

enum class Navigation { Stay, OpenInBrowser, Refuse };

// `local_origin` is "app://localhost" (or the development server's origin);
// `link_or_new_window` tells a clicked link or a requested new window from other loads.
Navigation classify_navigation(std::string_view uri, std::string_view local_origin, bool link_or_new_window,
                               bool new_window);

// True when `uri` lies on `origin` (the same scheme, host and port).
bool on_origin(std::string_view uri, std::string_view origin);

}  // namespace quorvel::shell
