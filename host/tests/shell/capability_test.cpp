/*
 * Checks which shell commands a page may call. check_capability grants a command only if its name
 * is on the list, the calling window is "main" and the page has the local origin; otherwise it
 * returns an error text naming the command. is_shell_command separately tells shell commands from
 * others by a colon in the name.
 */
#include <gtest/gtest.h>

#include "shell/capability.hpp"

using namespace quorvel::shell;

namespace {

class Granted : public ::testing::TestWithParam<const char*> {};
TEST_P(Granted, ForMainOnLocalOrigin) {
    EXPECT_TRUE(check_capability(GetParam(), "main", true).has_value());
    // never for another window or another origin
    EXPECT_FALSE(check_capability(GetParam(), "other", true).has_value());
    // The window is right here, so the origin alone causes the refusal.
    EXPECT_FALSE(check_capability(GetParam(), "main", false).has_value());
}
// Each name is tried in three ways: granted once, then refused for the wrong window and for the
// wrong origin.
INSTANTIATE_TEST_SUITE_P(PageUses, Granted,
                         ::testing::Values("dialog:open", "dialog:save", "dialog:message", "text_file:read",
                                           "text_file:write", "window:start_dragging", "window:minimize",
                                           "window:toggle_maximize", "window:close", "event:listen", "event:unlisten",
                                           "app:name", "app:version", "app:identifier", "window:set_size",
                                           "window:set_min_size", "window:set_max_size", "window:set_fullscreen",
                                           "window:unmaximize", "window:inner_size", "window:is_maximized", "path:join",
                                           "menu:popup", "tray:new", "clipboard:write_html", "window:guard_close",
                                           "window:destroy"));

class Refused : public ::testing::TestWithParam<const char*> {};
TEST_P(Refused, WithTheAclText) {
    auto r = check_capability(GetParam(), "main", true);
    ASSERT_FALSE(r.has_value());
    // The name comes back exactly as given, so for "dialog:open " the text keeps the trailing
    // space.
    EXPECT_EQ(r.error(), std::string("Command ") + GetParam() + " not allowed by ACL");
}
// Includes near misses of granted names: window:maximize is refused although toggle_maximize and
// unmaximize are granted, and a trailing space or a capital letter is enough to miss, so names are
// compared whole and by case.
INSTANTIATE_TEST_SUITE_P(NotGranted, Refused,
                         ::testing::Values("window:set_title", "window:set_decorations", "window:hide",
                                           "window:maximize", "window:set_always_on_top", "dialog:ask",
                                           "dialog:confirm", "text_file:remove", "text_file:read_dir", "shell:open",
                                           "nosuch:thing", ":", "window:", "dialog:open ", "clipboard:read",
                                           "Dialog:open"));

// The command is a granted one, so a refusal over the origin reads the same as one over the name.
TEST(Capability, RemoteOriginNamesTheCommand) {
    EXPECT_EQ(check_capability("dialog:open", "main", false).error(), "Command dialog:open not allowed by ACL");
}

// A lone colon already counts as a shell command; check_capability then refuses it, as the list
// above shows.
TEST(IsShellCommand, ColonMarksShellCommands) {
    EXPECT_TRUE(is_shell_command("window:close"));
    EXPECT_TRUE(is_shell_command(":"));
    EXPECT_FALSE(is_shell_command("list_themes"));
    EXPECT_FALSE(is_shell_command(""));
}

}  // namespace
