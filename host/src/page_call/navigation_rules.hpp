#pragma once
// Where the view may go: its own origin stays in the view, the preview frame's about:
// documents load only as script-made frame loads, data: and the page's own blob: addresses
// become downloads and never a document, an https link or new window opens in the system
// browser, and all else is refused.
#include <string_view>

namespace quorvel::shell {

enum class Navigation { Stay, Download, OpenInBrowser, Refuse };

// How a navigation came about: a clicked link, a requested new window, a form, a history
// step (back, forward, reload), or anything else (a script or a frame's own source).
enum class NavigationKind { Link, NewWindow, Form, History, Other };

// `local_origin` is "app://localhost" (or the development server's origin).
Navigation classify_navigation(std::string_view uri, std::string_view local_origin, NavigationKind kind);

// A document the top frame is about to show (the main resource of a response): anything off
// the page's own origin is turned into a download (data: and the page's blob: addresses) or
// refused, so the top frame only ever shows the application.
Navigation classify_top_document(std::string_view uri, std::string_view local_origin);

// True when `uri` lies on `origin` (the same scheme, host and port).
bool on_origin(std::string_view uri, std::string_view origin);

// True when `uri` names a document of `origin`: the origin and then a path. A Referer, or the
// document a call comes from, must be one.
bool is_page_document(std::string_view uri, std::string_view origin);

}  // namespace quorvel::shell
