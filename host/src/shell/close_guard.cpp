#include "shell/close_guard.hpp"

#include "shell/shell_args.hpp"

namespace quorvel::shell {

namespace {
// TRUE keeps the window: the page asks the user and answers with window:destroy.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    if (!state.close_guarded || state.view == nullptr || !state.events) return FALSE;
    state.events->emit(CLOSE_REQUESTED_EVENT, nullptr);
    return TRUE;
}

// A page that is gone can no longer answer a close request.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<ShellState*>(data)->close_guarded = false;
}
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<ShellState*>(data)->close_guarded = false;
}

void guard_close(ShellCall& c) {
    const auto guarded = bool_arg(c, "guarded", false);
    if (!guarded) return;
    c.shell.close_guarded = *guarded;
    c.responder.resolve_null();
}

void destroy(ShellCall& c) {
    c.responder.resolve_null();
    // After the answer has gone out, and only if the window is still there by then.
    ShellState* state = &c.shell;
    c.shell.queue->post([state] {
        if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
    });
}
}  // namespace

Plugin close_guard_plugin() {
    return Plugin{"close-guard", {{"window:guard_close", guard_close}, {"window:destroy", destroy}}};
}

void connect_close_guard(ShellState& state) {
    g_signal_connect(state.window, "delete-event", G_CALLBACK(on_delete), &state);
}

void connect_close_guard_view(ShellState& state, WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
}

}  // namespace quorvel::shell
