// The clipboard plugin: the article as rich HTML with its plain-text twin. Writing through
// GTK keeps the markup byte for byte; the web view's own clipboard path rewrites it.
#include <string>

#include "shell/shell_args.hpp"
#include "shell/state.hpp"

namespace quorvel::shell {

namespace {
enum Target : guint { HTML = 0, PLAIN = 1 };

struct ClipboardContent {
    std::string html;
    std::string text;
};

void provide(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto* content = static_cast<const ClipboardContent*>(data);
    if (info == HTML) {
        gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/html"), 8,
                               reinterpret_cast<const guchar*>(content->html.data()),
                               static_cast<gint>(content->html.size()));
    } else {
        gtk_selection_data_set_text(selection, content->text.data(), static_cast<gint>(content->text.size()));
    }
}

void release(GtkClipboard*, gpointer data) { delete static_cast<ClipboardContent*>(data); }

void clipboard_write_html(ShellCall& call) {
    auto html = text_arg(call, "html");
    if (!html) return;
    auto text = text_arg(call, "text");
    if (!text) return;
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("text/html"), 0, HTML},
        {const_cast<gchar*>("UTF8_STRING"), 0, PLAIN},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, PLAIN},
        {const_cast<gchar*>("text/plain"), 0, PLAIN},
        {const_cast<gchar*>("STRING"), 0, PLAIN},
        {const_cast<gchar*>("TEXT"), 0, PLAIN},
    };
    auto* content = new ClipboardContent{std::move(*html), std::move(*text)};
    GtkClipboard* clipboard =
        gtk_clipboard_get_for_display(gtk_widget_get_display(GTK_WIDGET(call.shell.window)), GDK_SELECTION_CLIPBOARD);
    // On success GTK owns `content` and hands it to release() when the clipboard changes hands.
    if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), provide, release, content)) {
        delete content;
        call.responder.reject("无法写入剪贴板");
        return;
    }
    gtk_clipboard_set_can_store(clipboard, targets, G_N_ELEMENTS(targets));
    call.responder.resolve_null();
}
}  // namespace

Plugin clipboard_plugin() { return Plugin{"clipboard", {{"clipboard:write_html", clipboard_write_html}}}; }

}  // namespace quorvel::shell
