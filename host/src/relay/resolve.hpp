#pragma once
// Resolving a page-supplied host once, checking every answer, and pinning the client to it.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/client_settings.hpp"
#include "relay/remote_url.hpp"

namespace quorvel::relay {

inline constexpr std::string_view RESOLVE_FAILED_PREFIX = "域名解析失败: ";
inline constexpr std::string_view RESOLVE_EMPTY = "域名解析结果为空";
inline constexpr std::string_view RESOLVE_BLOCKED = "域名解析到内网或保留 IP 地址，已拒绝";

// Name -> addresses; the error is the resolver's own text. Runs on the calling thread.
using Resolver =
    std::function<std::expected<std::vector<SocketAddr>, std::string>(const std::string& host, std::uint16_t port)>;

// The operating system's resolver (getaddrinfo).
Resolver system_resolver();

// The checked addresses of the URL's host, sorted (IPv4 first, then by bytes and port) and
// without duplicates. Empty for an IPv4 literal, which `validate_remote_url` has checked.
// An IPv6 literal is checked as it stands, never handed to the resolver. One blocked address
// refuses the whole answer; with `allow_loopback` false, so does a loopback address.
std::expected<std::vector<SocketAddr>, std::string> resolve_validated_addrs(const RemoteUrl& url,
                                                                            const Resolver& resolver,
                                                                            bool allow_loopback = true);

// Pins the settings to the checked addresses of the URL's host and restricts the client's
// sockets to them.
std::expected<ClientSettings, std::string> pin_dns(ClientSettings settings, const RemoteUrl& url,
                                                   const Resolver& resolver, bool allow_loopback = true);

}  // namespace quorvel::relay
