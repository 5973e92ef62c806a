#pragma once
// The bridge's own rejection texts, kept in one place so every caller words them alike.
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::bridge {

// "command foo not found": for a name that is none of the program's commands.
std::string command_not_found_text(std::string_view command);

// "invalid args `key` for command `name`: reason": an argument that could not be read.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// A call whose responder was dropped without an answer.
std::string internal_error_text();

// A command body that failed with an exception instead of an answer.
std::string unexpected_failure_text(std::string_view what);

// A network command whose body this build does not provide.
std::string not_available_text(std::string_view command);

// A background task that could not be started.
std::string task_start_failed_text(std::string_view what);

}  // namespace quorvel::bridge
