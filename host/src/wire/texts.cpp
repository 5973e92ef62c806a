/*
 * Builds the bridge's rejection texts by joining fixed wording with the names and reasons passed
 * in. Each function returns a new string and shares no state with the others.
 */
#include "wire/texts.hpp"

namespace quorvel::bridge {

namespace {
// Copies each view before returning, so the parts may be temporaries that end with the call. An
// empty list gives an empty string.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}
}  // namespace

std::string command_not_found_text(std::string_view command) { return concat({"command ", command, " not found"}); }

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
    return concat({"invalid args `", key, "` for command `", command, "`: ", reason});
}

std::string internal_error_text() { return "内部错误：命令未给出答复"; }

std::string unexpected_failure_text(std::string_view what) { return concat({"内部错误：", what}); }

std::string not_available_text(std::string_view command) { return concat({"此版本暂不支持该功能（", command, "）"}); }

std::string task_start_failed_text(std::string_view what) { return concat({"无法启动后台任务: ", what}); }

}  // namespace quorvel::bridge
