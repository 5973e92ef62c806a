#pragma once
// The running shell's state, shared by the GTK and WebKit callbacks on the main thread.
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "page_call/transport.hpp"
#include "shell/path_scope.hpp"
#include "shell/runtime.hpp"

namespace quorvel::shell {

struct ButtonPress {
    bool valid = false;
    guint button = 0;
    gint x_root = 0, y_root = 0;
    guint32 time = 0;
};

// The page's end of the transport (origin, secret, view, queue, events) is the base; the rest
// belongs to the window.
struct ShellState : PageEnd {
    const AppContext* context = nullptr;
    Builder builder;
    RunMode mode = RunMode::Product;
    std::string start_url;  // where the window's page comes from

    GtkWindow* window = nullptr;
    WebKitSettings* settings = nullptr;

    PathScope picked;                   // files the user picked in a dialog this run
    int min_width = 0, min_height = 0;  // the window's size limits; max 0 is none
    int max_width = 0, max_height = 0;
    ButtonPress last_press;
    bool close_guarded = false;  // the page holds unsaved work: close requests go to it

    bool is_local_origin(const char* uri) const;
};

}  // namespace quorvel::shell
