/*
 * Compares addresses as plain text, without parsing them, to decide whether a load stays in the
 * view, goes to the browser or is refused.
 */
#include "shell/navigation_rules.hpp"

namespace quorvel::shell {

bool on_origin(std::string_view uri, std::string_view origin) {
    if (!uri.starts_with(origin)) return false;
    if (uri.size() == origin.size()) return true;
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

Navigation classify_navigation(std::string_view uri, std::string_view local_origin, bool link_or_new_window,
                               bool new_window) {
    if (!new_window) {
        if (on_origin(uri, local_origin)) return Navigation::Stay;
        if (uri == "about:blank" || uri == "about:srcdoc") return Navigation::Stay;
        // Object URLs the page made itself (downloads of generated files).
        if (uri.starts_with("blob:") && on_origin(uri.substr(5), local_origin)) return Navigation::Stay;
    }
    if (link_or_new_window && uri.size() > 8 && uri.starts_with("https://")) return Navigation::OpenInBrowser;
    return Navigation::Refuse;
}

}  // namespace quorvel::shell
