#pragma once
// The network commands as the dispatcher sees them: a name and a body that runs on
// a task thread of its own. The relay provides the table; tests may provide their own.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "wire/call.hpp"
#include "wire/credential_store.hpp"

namespace quorvel::bridge {

struct Services;

// Runs on the task's own thread. Reads its own arguments from call.args, answers
// call.responder exactly once and never throws.
using NetworkBody = void (*)(Call& call, const Services& services);

struct NetworkCommand {
    std::string_view name;
    NetworkBody body;
};

// What the commands need from the running program. Shared by every call; immutable.
struct Services {
    std::shared_ptr<CredentialStore> credentials;
    std::span<const NetworkCommand> network;  // looked up by name for the network commands
    // The reading service's gateway; empty means the product's fixed address. Only the
    // automation build sets another (a local stand-in for end-to-end tests).
    std::string weread_gateway{};
};

}  // namespace quorvel::bridge
