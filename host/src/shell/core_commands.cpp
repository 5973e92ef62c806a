// The shell's own command families: application information and the window.
#include <optional>
#include <string>

#include "shell/close_guard.hpp"
#include "shell/shell_args.hpp"
#include "shell/state.hpp"

namespace quorvel::shell {

namespace {
void resolve_text(ShellCall& call, std::string_view text) { call.responder.resolve(std::string(text)); }

void app_name(ShellCall& c) { resolve_text(c, c.shell.context->package.name); }
void app_version(ShellCall& c) {
    // Only these three numbers go into the text, so 2, 10 and 3 are answered as "2.10.3".
    const SemVer& v = c.shell.context->package.version;
    resolve_text(c, std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch));
}
void app_identifier(ShellCall& c) { resolve_text(c, IDENTIFIER); }
void app_shell_version(ShellCall& c) { resolve_text(c, VERSION_TEXT); }
void app_supports_multiple_windows(ShellCall& c) { c.responder.resolve(false); }

// The GDK window does not exist until the widget is realized. Empty flags are returned in that
// case, so the minimized and fullscreen questions are answered false and GDK is not handed a null
// window.
GdkWindowState window_state(ShellState& s) {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(s.window));
    return w ? gdk_window_get_state(w) : GdkWindowState{};
}

void win_minimize(ShellCall& c) {
    // GTK only passes the wish on to the window manager. The null answer therefore means "asked
    // for", and window:is_minimized may still say false right after it. The maximize and
    // fullscreen commands work the same way.
    gtk_window_iconify(c.shell.window);
    c.responder.resolve_null();
}
void win_toggle_maximize(ShellCall& c) {
    if (gtk_window_is_maximized(c.shell.window)) gtk_window_unmaximize(c.shell.window);
    else gtk_window_maximize(c.shell.window);
    c.responder.resolve_null();
}
void win_unmaximize(ShellCall& c) {
    gtk_window_unmaximize(c.shell.window);
    c.responder.resolve_null();
}
// Answers every dialog open over the window as if it had been dismissed: while one is open,
// its grab would make the window ignore the close request.
void dismiss_dialogs(GtkWindow* window) {
    GList* toplevels = gtk_window_list_toplevels();
    // The list holds no references of its own, and a response handler may destroy its dialog, as
    // on_message_response does. Taking a reference on every entry first keeps the pointers in the
    // second loop valid.
    for (GList* l = toplevels; l != nullptr; l = l->next) g_object_ref(l->data);
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        auto* top = static_cast<GtkWindow*>(l->data);
        if (top != window && GTK_IS_DIALOG(top) && gtk_window_get_transient_for(top) == window &&
            gtk_widget_get_visible(GTK_WIDGET(top))) {
            // The response handlers run inside this call. For the message boxes of the dialog
            // plugin this response is not OK, so a question is answered false and an alert null
            // before the window is asked to close.
            gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_DELETE_EVENT);
        }
    }
    g_list_free_full(toplevels, g_object_unref);
}

void win_close(ShellCall& c) {
    dismiss_dialogs(c.shell.window);
    c.responder.resolve_null();
    // Closing after the answer has gone out lets the page's promise settle first.
    GtkWindow* window = c.shell.window;
    // The task runs after this command has returned, so it captures the window pointer by value
    // and not the call. gtk_window_close goes through delete-event, as the title bar's close
    // button does, so a handler can still keep the window open.
    c.shell.queue->post([window] { gtk_window_close(window); });
}
void win_start_dragging(ShellCall& c) {
    const ButtonPress& p = c.shell.last_press;
    // GTK needs the button, root position and time of the press that started the drag.
    // on_button_press in main_window.cpp records them; with no press recorded yet, nothing moves
    // and the page still gets its null.
    if (p.valid) gtk_window_begin_move_drag(c.shell.window, static_cast<gint>(p.button), p.x_root, p.y_root, p.time);
    c.responder.resolve_null();
}
void win_set_fullscreen(ShellCall& c) {
    const auto on = bool_arg(c, "fullscreen", false);
    if (!on) return;
    if (*on) gtk_window_fullscreen(c.shell.window);
    else gtk_window_unfullscreen(c.shell.window);
    c.responder.resolve_null();
}

struct Size {
    int width = 0, height = 0;
};
// Width is read first, and height is not looked at when width fails. The lower bound of 1 matters
// to set_hint, because apply_limits reads a stored maximum of 0 as "no maximum".
std::optional<Size> size_args(ShellCall& c) {
    const auto width = int_arg(c, "width", 1, 100000);
    if (!width) return std::nullopt;
    const auto height = int_arg(c, "height", 1, 100000);
    if (!height) return std::nullopt;
    return Size{*width, *height};
}
void win_set_size(ShellCall& c) {
    const auto size = size_args(c);
    if (!size) return;
    // This obeys the geometry hints, as a resize by the user would: with a minimum width of 800, a
    // request for 600 ends at 800.
    gtk_window_resize(c.shell.window, size->width, size->height);
    c.responder.resolve_null();
}
// Each call to GTK replaces the hints set before it, so both limits are rebuilt from ShellState
// every time. Sending only the one that changed would drop the other.
void apply_limits(ShellState& s) {
    GdkGeometry g{};
    g.min_width = s.min_width;
    g.min_height = s.min_height;
    int hints = GDK_HINT_MIN_SIZE;
    // The maximum is sent only when both sides are set. With a minimum of 400 by 300 and a maximum
    // of 0 by 0, only the minimum flag goes out; a maximum of 1200 by 900 adds the second flag.
    if (s.max_width > 0 && s.max_height > 0) {
        g.max_width = s.max_width;
        g.max_height = s.max_height;
        hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(s.window, nullptr, &g, static_cast<GdkWindowHints>(hints));
}
void set_hint(ShellCall& c, GdkWindowHints hint) {
    const std::optional<Size> size = size_args(c);
    // Leaving before any field is written keeps the earlier limits in force when an argument
    // fails.
    if (!size) return;
    const Size limit = *size;
    ShellState& shell = c.shell;
    // References into ShellState, so the new limit is stored there and survives later calls. Any
    // hint other than GDK_HINT_MIN_SIZE selects the maximum pair. Both sides must be written
    // before apply_limits reads them.
    int& width = hint == GDK_HINT_MIN_SIZE ? shell.min_width : shell.max_width;
    int& height = hint == GDK_HINT_MIN_SIZE ? shell.min_height : shell.max_height;
    width = limit.width;
    height = limit.height;
    apply_limits(shell);
    c.responder.resolve_null();
}
void win_set_min_size(ShellCall& c) { set_hint(c, GDK_HINT_MIN_SIZE); }
void win_set_max_size(ShellCall& c) { set_hint(c, GDK_HINT_MAX_SIZE); }

void win_inner_size(ShellCall& c) {
    int w = 0, h = 0;
    // The size leaves out the window manager's frame and is in logical pixels: a width of 800 at a
    // scale factor of 2 covers 1600 device pixels.
    gtk_window_get_size(c.shell.window, &w, &h);
    c.responder.resolve(bridge::OrderedJson{{"width", w}, {"height", h}});
}
// A gboolean is an int, so the comparison with 0 makes a real bool for the answer instead of a
// number.
void win_is_maximized(ShellCall& c) { c.responder.resolve(gtk_window_is_maximized(c.shell.window) != 0); }
void win_is_minimized(ShellCall& c) { c.responder.resolve((window_state(c.shell) & GDK_WINDOW_STATE_ICONIFIED) != 0); }
void win_is_fullscreen(ShellCall& c) {
    c.responder.resolve((window_state(c.shell) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
}
void win_is_decorated(ShellCall& c) { c.responder.resolve(gtk_window_get_decorated(c.shell.window) != 0); }
void win_is_resizable(ShellCall& c) { c.responder.resolve(gtk_window_get_resizable(c.shell.window) != 0); }
void win_is_focused(ShellCall& c) { c.responder.resolve(gtk_window_is_active(c.shell.window) != 0); }
void win_is_visible(ShellCall& c) { c.responder.resolve(gtk_widget_get_visible(GTK_WIDGET(c.shell.window)) != 0); }
void win_title(ShellCall& c) {
    // GTK returns null when no title was set, and a string_view must not be built from null.
    const char* t = gtk_window_get_title(c.shell.window);
    resolve_text(c, t ? t : "");
}
void win_scale_factor(ShellCall& c) { c.responder.resolve(gtk_widget_get_scale_factor(GTK_WIDGET(c.shell.window))); }
}  // namespace

// The handlers are local to this file, so a command can be reached only through its entry in these
// tables. Two names may share one handler, as both maximize toggles do.
Builder default_builder() {
    Builder b;
    b.plugins.push_back(Plugin{"app",
                               {
                                   {"app:name", app_name},
                                   {"app:version", app_version},
                                   {"app:identifier", app_identifier},
                                   {"app:shell_version", app_shell_version},
                                   {"app:supports_multiple_windows", app_supports_multiple_windows},
                               }});
    b.plugins.push_back(Plugin{"window",
                               {
                                   {"window:minimize", win_minimize},
                                   {"window:toggle_maximize", win_toggle_maximize},
                                   {"window:internal_toggle_maximize", win_toggle_maximize},
                                   {"window:unmaximize", win_unmaximize},
                                   {"window:close", win_close},
                                   {"window:start_dragging", win_start_dragging},
                                   {"window:set_fullscreen", win_set_fullscreen},
                                   {"window:set_size", win_set_size},
                                   {"window:set_min_size", win_set_min_size},
                                   {"window:set_max_size", win_set_max_size},
                                   {"window:inner_size", win_inner_size},
                                   {"window:is_maximized", win_is_maximized},
                                   {"window:is_minimized", win_is_minimized},
                                   {"window:is_fullscreen", win_is_fullscreen},
                                   {"window:is_decorated", win_is_decorated},
                                   {"window:is_resizable", win_is_resizable},
                                   {"window:is_focused", win_is_focused},
                                   {"window:is_visible", win_is_visible},
                                   {"window:title", win_title},
                                   {"window:scale_factor", win_scale_factor},
                               }});
    b.plugins.push_back(close_guard_plugin());
    return b;
}

}  // namespace quorvel::shell
