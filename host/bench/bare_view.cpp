// A reference for start-up figures: the least a GTK 3 + WebKitGTK 4.1 program does to show a
// page. One undecorated 1440x1000 window, centred, holding a web view that shows a small
// inline page (a title and a line of text near the top left corner, like the program's own
// title bar). first_paint.py and perf.mjs start it beside the program and report the
// program's first paint as a ratio to this one's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {
constexpr char PAGE[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>reference</title></head>"
    "<body style=\"margin:0;font:14px sans-serif;background:#f5f6f8;color:#111\">"
    "<div style=\"height:40px;display:flex;align-items:center;padding:0 16px;"
    "background:#1f2430;color:#fff;font-weight:700\">Reference 参考</div>"
    "<p style=\"padding:16px;margin:0\">A small page: one title bar and one line of text.</p>"
    "</body></html>";

gboolean on_close(GtkWidget*, GdkEvent*, gpointer) {
    gtk_main_quit();
    return FALSE;
}
}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "reference");
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_default_size(window, 1440, 1000);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_close), nullptr);

    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "about:blank");
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_main();
    return 0;
}
