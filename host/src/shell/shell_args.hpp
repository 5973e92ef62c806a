#pragma once
// Reading the arguments of shell commands; a bad argument rejects the call with the
// bridge's invalid-arguments text.
#include <optional>
#include <string>
#include <vector>

#include "shell/runtime.hpp"

namespace quorvel::shell {

// A required text; rejects the call and gives nothing when missing or not a text.
std::optional<std::string> text_arg(ShellCall& call, const char* key);
// An optional text: absent or null gives an empty optional inside a present result.
std::optional<std::optional<std::string>> optional_text_arg(ShellCall& call, const char* key);
std::optional<int> int_arg(ShellCall& call, const char* key, int min, int max);
std::optional<bool> bool_arg(ShellCall& call, const char* key, bool fallback);

struct FileFilterArg {
    std::string name;
    std::vector<std::string> extensions;
};
// "filters": absent or null is no filter; otherwise a list of {name, extensions}.
std::optional<std::vector<FileFilterArg>> filters_arg(ShellCall& call);

}  // namespace quorvel::shell
