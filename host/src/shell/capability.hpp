#pragma once
// Which of the shell's own commands the page may call. Shell commands are named
// "family:command"; the program's own commands never contain a colon.
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::shell {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

bool is_shell_command(std::string_view name);

// Succeeds when the command is granted to `window` for content of the local application
// origin; otherwise the text "Command <name> not allowed by ACL".
std::expected<void, std::string> check_capability(std::string_view command, std::string_view window, bool local_origin);

std::string not_allowed_text(std::string_view command);

}  // namespace quorvel::shell
