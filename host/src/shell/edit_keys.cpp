#include "shell/edit_keys.hpp"

namespace quorvel::shell {

namespace {

// The modifiers that make a key another key. Caps Lock, Num Lock (Mod2) and mouse buttons are
// not among them. Listed here rather than taken from GTK's default mask, which depends on the
// display's key map.
constexpr guint KEY_MODIFIERS = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_MOD3_MASK | GDK_MOD4_MASK |
                                GDK_MOD5_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;

// Connected after the view's own handler. That one sends every key to the page and claims it;
// a key the page did not handle comes back to the view a second time, with the view passing it
// on, and only then does this handler see it.
gboolean on_unhandled_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    const std::optional<EditKey> edit = edit_key(event->keyval, event->state);
    if (!edit) return FALSE;
    webkit_web_view_execute_editing_command(
        WEBKIT_WEB_VIEW(widget), *edit == EditKey::Undo ? WEBKIT_EDITING_COMMAND_UNDO : WEBKIT_EDITING_COMMAND_REDO);
    return TRUE;
}

}  // namespace

std::optional<EditKey> edit_key(guint keyval, guint state) {
    const guint mods = state & KEY_MODIFIERS;
    const guint key = gdk_keyval_to_lower(keyval);
    if (mods == GDK_CONTROL_MASK && key == GDK_KEY_z) return EditKey::Undo;
    if (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_z) return EditKey::Redo;
    if (mods == GDK_CONTROL_MASK && key == GDK_KEY_y) return EditKey::Redo;
    return std::nullopt;
}

void connect_edit_keys(WebKitWebView* view) {
    g_signal_connect_after(view, "key-press-event", G_CALLBACK(on_unhandled_key), nullptr);
}

}  // namespace quorvel::shell
