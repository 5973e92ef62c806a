#pragma once
// The start-up script of the top frame: it defines the page's host object, keeps the run's
// secret in its closure and routes the page's alert to the native message box.
#include <string>
#include <string_view>

namespace quorvel::shell {

inline constexpr std::string_view MESSAGE_HANDLER = "quorvel";

std::string page_script(std::string_view secret);

// The script that hands one host event to the page's listeners.
std::string event_script(std::string_view name, std::string_view payload_json);

}  // namespace quorvel::shell
