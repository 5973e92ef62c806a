#pragma once
// How every request to an address from outside begins: the address checked by the address
// rules, the client built from the command's own limits and the config's shared settings, and
// pinned to the checked addresses of the host.
#include <expected>
#include <string>
#include <string_view>

#include "relay/client_settings.hpp"
#include "relay/relay_config.hpp"
#include "relay/remote_url.hpp"

namespace quorvel::relay {

struct RemoteTarget {
    RemoteUrl url;          // the address as checked
    ClientSettings client;  // pinned to the checked addresses of url's host
};

// `limits` holds what the command sets itself (time limits, agent, HTTP version); the rest
// comes from `config.base_settings`. With `allow_loopback` false a loopback host or address
// is refused too (links a remote service named). The error is the user-facing text.
std::expected<RemoteTarget, std::string> reach_remote(std::string_view address, ClientSettings limits,
                                                      const RelayConfig& config, bool allow_loopback = true);

}  // namespace quorvel::relay
