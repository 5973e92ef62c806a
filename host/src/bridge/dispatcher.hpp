#pragma once
// The single entry for the program's own commands (wire/command_list.hpp).
#include <string>
#include <string_view>

#include "wire/call.hpp"
#include "wire/network.hpp"

namespace quorvel::bridge {

// True when `call.name` is one of the program's commands. The call is then taken over and answered:
// the synchronous commands at once on this thread, the network commands later from a
// detached thread of their own. False for any other name: the call is left untouched and
// the transport rejects it with command_not_found_text(call.name). Never throws.
bool invoke_handler(Call&& call, const Services& services) noexcept;

}  // namespace quorvel::bridge
