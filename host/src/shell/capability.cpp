#include "shell/capability.hpp"

#include <algorithm>
#include <iterator>

namespace quorvel::shell {

namespace {
// The resolved grant table for window "main". Each family's default set of queries,
// plus the window actions, dialogs and text-file commands granted one by one.
// clang-format off
constexpr std::string_view GRANTED[] = {
    // application information (default set)
    "app:name", "app:version", "app:identifier", "app:bundle_type", "app:supports_multiple_windows",
    "app:shell_version", "app:register_listener", "app:remove_listener",
    // events (default set)
    "event:emit", "event:emit_to", "event:listen", "event:unlisten",
    // images (default set)
    "image:new", "image:from_bytes", "image:from_path", "image:rgba", "image:size",
    // menus (default set)
    "menu:new", "menu:append", "menu:prepend", "menu:insert", "menu:remove", "menu:remove_at", "menu:items",
    "menu:get", "menu:popup", "menu:create_default", "menu:set_as_app_menu", "menu:set_as_window_menu",
    "menu:set_as_help_menu", "menu:text", "menu:set_text", "menu:is_enabled", "menu:set_enabled",
    "menu:set_accelerator", "menu:is_checked", "menu:set_checked", "menu:set_icon",
    // paths (default set)
    "path:basename", "path:dirname", "path:extname", "path:is_absolute", "path:join", "path:normalize",
    "path:resolve", "path:resolve_directory",
    // resources (default set)
    "resources:close",
    // tray (default set)
    "tray:new", "tray:get_by_id", "tray:remove_by_id", "tray:set_icon", "tray:set_menu", "tray:set_tooltip",
    "tray:set_title", "tray:set_visible", "tray:set_temp_dir_path", "tray:set_icon_as_template",
    "tray:set_show_menu_on_left_click",
    // web views (default set)
    "webview:get_all_webviews", "webview:webview_position", "webview:webview_size", "webview:internal_toggle_devtools",
    // window queries (default set)
    "window:get_all_windows", "window:scale_factor", "window:inner_position", "window:outer_position",
    "window:inner_size", "window:outer_size", "window:is_fullscreen", "window:is_minimized", "window:is_maximized",
    "window:is_focused", "window:is_decorated", "window:is_resizable", "window:is_maximizable",
    "window:is_minimizable", "window:is_closable", "window:is_visible", "window:is_enabled",
    "window:is_always_on_top", "window:title", "window:current_monitor", "window:primary_monitor",
    "window:monitor_from_point", "window:available_monitors", "window:cursor_position", "window:theme",
    "window:internal_toggle_maximize",
    // window actions, one by one
    "window:close", "window:minimize", "window:set_fullscreen", "window:set_size", "window:set_min_size",
    "window:set_max_size", "window:start_dragging", "window:toggle_maximize", "window:unmaximize",
    // closing over unsaved work: the page's guard and its close once the user has chosen
    "window:guard_close", "window:destroy",
    // dialogs, one by one
    "dialog:message", "dialog:open", "dialog:save",
    // text files, one by one
    "text_file:read", "text_file:write",
    // the article copy, written with its exact markup
    "clipboard:write_html",
};
// clang-format on
}  // namespace

bool is_shell_command(std::string_view name) { return name.find(':') != std::string_view::npos; }

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::expected<void, std::string> check_capability(std::string_view command, std::string_view window,
                                                  bool local_origin) {
    const bool granted =
        !command.empty() && std::find(std::begin(GRANTED), std::end(GRANTED), command) != std::end(GRANTED);
    if (granted && local_origin && window == MAIN_WINDOW_LABEL) return {};
    return std::unexpected(not_allowed_text(command));
}

}  // namespace quorvel::shell
