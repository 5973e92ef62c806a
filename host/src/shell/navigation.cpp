/*
 * Decides what the web view may load and where its downloads land, through signal handlers hung on
 * the view and on the web context. A policy request is turned into a verdict by the classify
 * functions, and apply carries that verdict out on the WebKit decision. When a response arrives
 * the top frame is judged a second time, and a load that still commits elsewhere is sent back to
 * the start page. Downloads take a separate path: each new one gets a destination handler, which
 * reserves a free file name until the download ends. The handlers keep a pointer to the shell
 * state, so it must outlive the view and the context.
 */
#include "shell/navigation.hpp"

#include <set>
#include <string>

#include "page_call/navigation_rules.hpp"
#include "shell/download_name.hpp"

namespace quorvel::shell {

namespace {
void open_in_browser(ShellState& state, const char* uri) {
    g_autoptr(GError) error = nullptr;  // nothing to tell when no browser opens
    gtk_show_uri_on_window(state.window, uri, GDK_CURRENT_TIME, &error);
}

// The new-window type is tested first, because the action behind a new window can itself be a
// clicked link and would otherwise be classed as Link.
NavigationKind kind_of(WebKitNavigationAction* action, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return NavigationKind::NewWindow;
    switch (webkit_navigation_action_get_navigation_type(action)) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationKind::Link;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationKind::Form;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationKind::History;
        default: return NavigationKind::Other;
    }
}

// Each verdict settles the decision once, by use, download or ignore, so a caller must return TRUE
// afterwards to keep WebKit's default handling from settling it again.
void apply(WebKitPolicyDecision* decision, Navigation verdict, ShellState& state, const char* uri) {
    switch (verdict) {
        case Navigation::Stay: webkit_policy_decision_use(decision); break;
        case Navigation::Download: webkit_policy_decision_download(decision); break;
        case Navigation::OpenInBrowser:
            // The view itself must not follow the link, so the decision is ignored after the
            // address has been handed to the desktop.
            open_in_browser(state, uri);
            webkit_policy_decision_ignore(decision);
            break;
        case Navigation::Refuse: webkit_policy_decision_ignore(decision); break;
    }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    // Responses are handled first because their decision object is of another class than the
    // navigation one cast further down.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            // The last word on what the top frame shows: only the page itself.
            const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            // This judges the address of the request that produced the response, so a redirect
            // that led off the origin is seen here. Stay does not settle the decision yet: the
            // type check below still applies to the page.
            const Navigation verdict = classify_top_document(uri ? uri : "", state.local_origin);
            if (verdict != Navigation::Stay) {
                apply(decision, verdict, state, uri);
                return TRUE;
            }
        }
        // Content the view cannot display, such as an archive, is saved instead, in subframes as
        // well as in the top frame.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        // FALSE leaves the decision to WebKit's default handling.
        return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    apply(decision, classify_navigation(uri ? uri : "", state.local_origin, kind_of(action, type)), state, uri);
    return TRUE;
}

// Navigations carry no word on which frame they are for, so a script-made about: load could
// still replace the top frame: when the top frame commits anything but the page, the page is
// loaded again rather than left blank with every call refused.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    // At the commit the view's address is the one it now really shows; the earlier load events may
    // still carry an address that redirects elsewhere.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && !state.is_local_origin(uri)) webkit_web_view_load_uri(view, state.start_url.c_str());
}

// A new window is never made: the policy above has already sent https links to the browser.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The user's configured download folder, or "Downloads" in the home folder when none is set. It is
// created if absent; an existing folder is left as it is.
std::string downloads_folder() {
    const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string folder = dir ? dir : std::string(g_get_home_dir()) + "/Downloads";
    g_mkdir_with_parents(folder.c_str(), 0755);
    return folder;
}

// Destinations of downloads still running: two downloads of one name started together must
// not both pick the same free name.
std::set<std::string>& reserved() {
    static std::set<std::string> paths;
    return paths;
}

// Gives the reserved name back. It may run twice for one download, after "failed" and again after
// "finished"; erasing a path that is already gone does nothing.
void release(WebKitDownload* download, gpointer) {
    const auto* path = static_cast<const std::string*>(g_object_get_data(G_OBJECT(download), "quorvel-destination"));
    if (path) reserved().erase(*path);
}

void on_download_failed(WebKitDownload* download, GError*, gpointer data) { release(download, data); }

gboolean decide_destination(WebKitDownload* download, gchar* suggested) {
    // A name counts as taken when a running download holds it or a file exists there. The set is
    // needed because a download that has just started may have no file on disk yet.
    const std::string path = unique_download_path(
        downloads_folder(), suggested ? suggested : "",
        [](const std::string& p) { return reserved().contains(p) || g_file_test(p.c_str(), G_FILE_TEST_EXISTS) != 0; });
    reserved().insert(path);
    // The download owns this copy of the path and deletes it when it is itself destroyed, so
    // release can read it for as long as the signals can fire.
    g_object_set_data_full(G_OBJECT(download), "quorvel-destination", new std::string(path),
                           [](gpointer p) { delete static_cast<std::string*>(p); });
    g_signal_connect(download, "finished", G_CALLBACK(release), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // The reservation and both handlers are already in place here, so cancelling also gives the
    // name back.
    if (uri == nullptr) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // If another program creates the file after the check above, the download fails rather than
    // replacing it.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    return TRUE;
}

// A C++ exception must not unwind through the C code that emits the signal, so a failure, for
// instance while building the path, cancels the download instead. TRUE tells WebKit that the
// signal has been handled.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    try {
        return decide_destination(download, suggested);
    } catch (...) {
        webkit_download_cancel(download);
        return TRUE;
    }
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}
}  // namespace

void connect_navigation(ShellState& state, WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &state);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
}

// The signal belongs to the context, so one connection covers the downloads of every view on it;
// connecting once per view would attach the destination handler several times.
void connect_downloads(ShellState& state) {
    g_signal_connect(state.web_context, "download-started", G_CALLBACK(on_download_started), &state);
}

}  // namespace quorvel::shell
