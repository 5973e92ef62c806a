/*
 * Sets up the window, web context and page bridge, runs the GTK loop and releases everything
 * afterwards. A page message enters through state.route, which checks the view's current address
 * and then passes the call either to a plugin's shell command or to the program's invoke handler.
 * The responder travels with the call, and the routing code here rejects it when no one takes the
 * call. One ShellState, local to run, is shared by reference with the callbacks, so it must stay
 * in place until the loop has ended. The context and content manager must exist before the first
 * view is created on them.
 */
#include "shell/runtime.hpp"

#include <string>

#include "wire/texts.hpp"
#include "page_call/navigation_rules.hpp"
#include "page_call/transport.hpp"
#include "shell/capability.hpp"
#include "shell/gl_device.hpp"
#include "shell/main_window.hpp"
#include "shell/navigation.hpp"
#include "shell/random_hex.hpp"
#include "shell/scheme.hpp"
#include "shell/single_copy.hpp"
#include "shell/state.hpp"

namespace quorvel::shell {

bool ShellState::is_local_origin(const char* uri) const { return uri != nullptr && on_origin(uri, local_origin); }

namespace {

// Searches the plugins in order and runs the first entry with the name, so of two plugins offering
// the same command the earlier one wins.
void run_shell_command(ShellState& state, PageMessage msg, bridge::Responder responder) {
    for (const Plugin& plugin : state.builder.plugins) {
        for (const ShellCommandEntry& entry : plugin.commands) {
            if (entry.name == msg.command) {
                // The message is moved from only after a match, which leaves the name and the
                // responder intact for the rejection below.
                ShellCall call{std::move(msg.command), std::move(msg.args), std::move(responder), state};
                entry.run(call);
                return;
            }
        }
    }
    responder.reject(bridge::command_not_found_text(msg.command));
}

// The origin is read from the view when the call arrives, not taken from the message. With no
// view, or a view without an address, the call counts as not local.
void route(ShellState& state, PageMessage msg, bridge::Responder responder) {
    const bool local = state.view != nullptr && state.is_local_origin(webkit_web_view_get_uri(state.view));
    if (is_shell_command(msg.command)) {
        // Shell commands are refused here before any plugin sees them; the origin is one input of
        // that check, next to the command and the window label.
        if (auto granted = check_capability(msg.command, MAIN_WINDOW_LABEL, local); !granted) {
            responder.reject(granted.error());
            return;
        }
        run_shell_command(state, std::move(msg), std::move(responder));
        return;
    }
    // Program commands have no capability check of their own, so the origin alone decides for
    // them.
    if (!local) {
        responder.reject(not_allowed_text(msg.command));
        return;
    }
    bridge::Call call{std::move(msg.command), std::move(msg.args), std::move(responder), state.events};
    // std::move is only a cast: a handler that returns false without taking the call leaves its
    // name and responder usable for the rejection. An empty handler is tested first, because
    // calling an empty std::function throws.
    if (!state.builder.invoke_handler || !state.builder.invoke_handler(std::move(call))) {
        call.responder.reject(bridge::command_not_found_text(call.name));
    }
}

std::string origin_of(const ParsedUrl& url) { return url.scheme + "://" + url.host + ":" + std::to_string(url.port); }

// The program's folder under an XDG base folder.
std::string own_folder(const char* base) {
    gchar* path = g_build_filename(base, std::string(IDENTIFIER).c_str(), nullptr);
    std::string out(path);
    g_free(path);
    return out;
}

// Local storage and IndexedDB persist under the XDG data and cache folders.
WebKitWebContext* make_web_context(const std::string& data) {
    const std::string cache = own_folder(g_get_user_cache_dir());
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds its own reference to the manager, so the one from creation is dropped
    // here.
    g_object_unref(manager);
    return context;
}

WebKitSettings* make_settings() {
    WebKitSettings* s = webkit_settings_new();
    webkit_settings_set_enable_javascript(s, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(s, TRUE);
    webkit_settings_set_enable_html5_local_storage(s, TRUE);
    webkit_settings_set_enable_html5_database(s, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
#ifdef QUORVEL_DEV_SERVER
    webkit_settings_set_enable_developer_extras(s, TRUE);
#endif
    return s;
}

void on_automation_create_view_done(ShellState& state) {
    gtk_widget_show(GTK_WIDGET(state.window));
    gtk_window_present(state.window);
}

// The driver asks for its view through this signal, which may come when the window is already
// gone; it then gets none. The window is shown only after the view has been placed in it.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    if (state.window == nullptr) return nullptr;
    WebKitWebView* view = create_view(state, true);
    on_automation_create_view_done(state);
    return view;
}

// Names the application and its version to the driver, then connects the handler that supplies the
// view; without that handler the session would get no view to drive.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    const std::string name(state.context->package.name);
    webkit_application_info_set_name(info, name.c_str());
    const SemVer& v = state.context->package.version;
    webkit_application_info_set_version(info, v.major, v.minor, v.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), &state);
}
}  // namespace

std::expected<void, std::string> run(Builder builder, const AppContext& context, RunMode mode) {
    // Before anything touches the display or the storage: a later start only hands over.
    const std::string data = own_folder(g_get_user_data_dir());
    SingleCopy copy = SingleCopy::claim(data);
    // Handing over to the running copy counts as success, so the caller gets no error text.
    if (!copy.granted()) return {};

    // The checking variant returns false without a display, where gtk_init would end the process,
    // so the failure can be reported to the caller.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    g_set_prgname(std::string(PACKAGE_NAME).c_str());
    g_set_application_name(std::string(context.package.name).c_str());

    ShellState state;
    state.context = &context;
    state.builder = std::move(builder);
    state.mode = mode;
    // 32 bytes give 64 hex digits, drawn anew for each run.
    state.secret = random_hex(32);
    state.call_scheme = APP_SCHEME;
    state.call_origin = std::string(APP_ORIGIN);
    state.draws_on_processor = draws_on_processor_here();
    // The lambda refers to this very state, so the state must not be copied or moved elsewhere
    // while calls can arrive.
    state.route = [&state](PageMessage msg, bridge::Responder responder) {
        route(state, std::move(msg), std::move(responder));
    };
#ifdef QUORVEL_DEV_SERVER
    state.start_url = std::string(DEV_URL);
    state.local_origin = origin_of(context.dev_url);
    if (state.local_origin.ends_with(":80")) state.local_origin.resize(state.local_origin.size() - 3);
#else
    (void)origin_of;
    state.start_url = std::string(APP_START_URL);
    state.local_origin = std::string(APP_ORIGIN);
#endif

    state.web_context = make_web_context(data);
    if (state.web_context == nullptr) return std::unexpected("cannot create the web view's context");
    // The scheme and the download handler are registered before any view exists, so that the first
    // load already finds them.
    register_app_scheme(state);
    connect_downloads(state);
    state.content_manager = webkit_user_content_manager_new();
    install_transport(state);
    state.settings = make_settings();

    create_main_window(state);
    copy.on_later_start([&state] { bring_to_front(state); });
    // The script has to be added before the page loads, because scripts added later do not run in
    // a document that is already there.
    if (mode == RunMode::Automation && !state.builder.automation_script.empty()) {
        add_top_frame_script(state, state.builder.automation_script);
    }
    if (mode == RunMode::Automation) {
        // The view comes from the automation session; the window shows with it.
        webkit_web_context_set_automation_allowed(state.web_context, TRUE);
        // Connected before the main loop starts, so a session that begins right away is not
        // missed. No page is loaded here: the driver does that in its own view.
        g_signal_connect(state.web_context, "automation-started", G_CALLBACK(on_automation_started), &state);
    } else {
        WebKitWebView* view = create_view(state, false);
        webkit_web_view_load_uri(view, state.start_url.c_str());
        gtk_widget_show(GTK_WIDGET(state.window));
    }

    gtk_main();

    // A window still open is destroyed before the references below are dropped, as the view inside
    // it uses the settings, content manager and context.
    if (state.window) gtk_widget_destroy(GTK_WIDGET(state.window));
    g_object_unref(state.settings);
    g_object_unref(state.content_manager);
    g_object_unref(state.web_context);
    return {};
}

}  // namespace quorvel::shell
