/*
 * Builds the top-level window and the web view inside it, and ties their signals to one
 * ShellState. create_main_window must run before create_view, which adds the view to state.window.
 * The handlers hold the state by plain pointer, so it must outlive both widgets. Their destroy
 * handlers clear the matching pointers, and the end of the window also ends the GTK main loop.
 */
#include "shell/main_window.hpp"

#include "page_call/transport.hpp"
#include "shell/close_guard.hpp"
#include "shell/edit_keys.hpp"
#include "shell/navigation.hpp"

namespace quorvel::shell {

namespace {
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    const guint mods = event->state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
    // The mask leaves out Caps Lock and Num Lock. Caps Lock still turns the key into a capital Q,
    // so both are compared.
    if (mods == GDK_CONTROL_MASK && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q)) {
        gtk_window_close(GTK_WINDOW(widget));
        return TRUE;
    }
    return FALSE;
}

// Remembered so that the page's start-dragging call can hand GTK the press that began it.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        state.last_press = ButtonPress{true, event->button, static_cast<gint>(event->x_root),
                                       static_cast<gint>(event->y_root), event->time};
    }
    // FALSE lets the press travel on to the page.
    return FALSE;
}

void on_view_close(WebKitWebView*, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    // Destroying the window sends no delete-event, so nothing can hold it open at this point.
    if (state.window) gtk_widget_destroy(GTK_WIDGET(state.window));
}

void on_view_destroy(GtkWidget* widget, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    // A view that is no longer the current one must not clear the pointer.
    if (state.view == WEBKIT_WEB_VIEW(widget)) state.view = nullptr;
}

void on_window_destroy(GtkWidget*, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    state.window = nullptr;
    gtk_main_quit();
}
}  // namespace

void create_main_window(ShellState& state) {
    const WindowConfig& cfg = state.context->window;
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    state.window = window;
    gtk_window_set_title(window, std::string(cfg.title).c_str());
    gtk_window_set_decorated(window, cfg.decorated);
    gtk_window_set_resizable(window, cfg.resizable);
    gtk_window_set_default_size(window, cfg.width, cfg.height);
    // Kept in the state as well, because apply_limits rebuilds the hints from there when the page
    // changes a limit.
    state.min_width = cfg.min_width;
    state.min_height = cfg.min_height;
    GdkGeometry geometry{};
    geometry.min_width = cfg.min_width;
    geometry.min_height = cfg.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    if (cfg.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);

    const auto icon = state.context->window_icon_rgba;
    if (icon.size() == 32 * 32 * 4) {
        // The bytes are not copied, so the icon data must live as long as the pixbuf. Only 4096
        // bytes, 32 by 32 pixels of four channels, get this far.
        g_autoptr(GBytes) bytes = g_bytes_new_static(icon.data(), icon.size());
        g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
        gtk_window_set_default_icon(pixbuf);
        gtk_window_set_icon(window, pixbuf);
    }
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), &state);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), &state);
    connect_close_guard(state);
}

WebKitWebView* create_view(ShellState& state, bool controlled_by_automation) {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context,
                                              "user-content-manager", state.content_manager, "settings", state.settings,
                                              "is-controlled-by-automation", controlled_by_automation, nullptr));
    connect_navigation(state, view);
    connect_carrier(state, view);
    connect_close_guard_view(state, view);
    connect_edit_keys(view);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &state);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), &state);
    g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroy), &state);
    // A GtkWindow holds a single child, so an earlier view must be gone before the new one is
    // added. Its destroy handler clears state.view, which is then set again.
    if (state.view != nullptr) gtk_widget_destroy(GTK_WIDGET(state.view));
    state.view = view;
    gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    return view;
}

}  // namespace quorvel::shell
