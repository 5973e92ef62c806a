#pragma once
// The table of the network commands the dispatcher runs.
#include <span>

#include "wire/network.hpp"

namespace quorvel::relay {

std::span<const bridge::NetworkCommand> network_commands();

}  // namespace quorvel::relay
