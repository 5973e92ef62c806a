#pragma once
// The synchronous commands (engine and credential): read the arguments, run the body, answer
// the call.
#include "bridge/command_table.hpp"
#include "wire/call.hpp"
#include "wire/network.hpp"

namespace quorvel::bridge {

// `id` must be a synchronous command. Answers call.responder exactly once; may throw only
// what the dispatcher's guard catches.
void run_sync_command(CommandId id, Call& call, const Services& services);

}  // namespace quorvel::bridge
