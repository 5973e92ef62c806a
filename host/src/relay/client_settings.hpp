#pragma once
// What one command's HTTP client is built from.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "relay/ip_address.hpp"
#include "relay/proxy_env.hpp"

namespace quorvel::relay {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct SocketAddr {
    IpAddr ip;
    std::uint16_t port = 0;
    std::uint32_t flowinfo = 0;
    std::uint32_t scope_id = 0;
    auto operator<=>(const SocketAddr&) const = default;
};

// A host name fixed to the addresses it was checked with.
struct PinnedHost {
    std::string host;  // exactly as in the URL handed to the client
    std::uint16_t port = 0;
    std::vector<SocketAddr> addrs;
};

// Called for every socket the client opens; false refuses it. Tests install one that refuses
// (and reports) anything but the loopback interface.
using SocketGuard = std::function<bool(const IpAddr&)>;

struct ClientSettings {
    std::optional<Millis> connect_timeout;
    std::optional<Millis> request_timeout;
    // A point in time no transfer of this client may run past (an overall limit).
    std::optional<Clock::time_point> deadline;
    std::optional<std::string> user_agent;
    bool http1_only = false;
    std::optional<PinnedHost> pinned;
    // The only addresses a direct connection may use; none means no such restriction
    // (the fixed gateway address).
    std::optional<std::vector<IpAddr>> allowed;
    // Bodies read whole are refused beyond this many bytes.
    std::size_t max_body_bytes = 64u << 20;
    SocketGuard guard;
    // Where the proxy variables are read; the process environment when empty.
    EnvLookup env;
};

}  // namespace quorvel::relay
