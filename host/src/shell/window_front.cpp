// Apart from main_window.cpp: the X11 header's macros (ButtonPress and others) clash with
// the shell's own names.
#include "shell/main_window.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace quorvel::shell {

void bring_to_front(ShellState& state) {
    if (state.window == nullptr) return;
#ifdef GDK_WINDOWING_X11
    // A window manager that guards against focus stealing honours a request with a current
    // X server time; the request comes from the user's own new start.
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(state.window));
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
        gtk_window_present_with_time(state.window, gdk_x11_get_server_time(window));
        return;
    }
#endif
    gtk_window_present(state.window);
}

}  // namespace quorvel::shell
