#include "page_call/navigation_rules.hpp"

namespace quorvel::shell {

namespace {
// Addresses whose content the page made itself: saved as files, never shown as a document.
bool is_page_data(std::string_view uri, std::string_view local_origin) {
    if (uri.starts_with("data:")) return true;
    return uri.starts_with("blob:") && on_origin(uri.substr(5), local_origin);
}
}  // namespace

bool on_origin(std::string_view uri, std::string_view origin) {
    if (!uri.starts_with(origin)) return false;
    if (uri.size() == origin.size()) return true;
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

bool is_page_document(std::string_view uri, std::string_view origin) {
    return !origin.empty() && uri.size() > origin.size() && uri.starts_with(origin) && uri[origin.size()] == '/';
}

Navigation classify_navigation(std::string_view uri, std::string_view local_origin, NavigationKind kind) {
    if (kind == NavigationKind::NewWindow) {
        return uri.size() > 8 && uri.starts_with("https://") ? Navigation::OpenInBrowser : Navigation::Refuse;
    }
    if (on_origin(uri, local_origin)) return Navigation::Stay;
    if (is_page_data(uri, local_origin)) return Navigation::Download;
    // The preview frame's documents. A link, form or history step never leads there: the top
    // frame could be the one to go.
    if ((uri == "about:blank" || uri == "about:srcdoc") && kind == NavigationKind::Other) return Navigation::Stay;
    if (kind == NavigationKind::Link && uri.size() > 8 && uri.starts_with("https://")) return Navigation::OpenInBrowser;
    return Navigation::Refuse;
}

Navigation classify_top_document(std::string_view uri, std::string_view local_origin) {
    if (on_origin(uri, local_origin)) return Navigation::Stay;
    if (is_page_data(uri, local_origin)) return Navigation::Download;
    return Navigation::Refuse;
}

}  // namespace quorvel::shell
