/*
 * Looks up host names, refuses answers with addresses that must not be contacted, and writes the
 * outcome into the client settings. pin_dns calls resolve_validated_addrs and stores its
 * addresses, so that the client can connect to what was checked instead of looking the name up
 * again. The resolver is passed in, and system_resolver supplies one built on getaddrinfo.
 */
#include "relay/resolve.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "relay/url_rules.hpp"

namespace quorvel::relay {

Resolver system_resolver() {
    return [](const std::string& host, std::uint16_t port) -> std::expected<std::vector<SocketAddr>, std::string> {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type getaddrinfo may list the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        const std::string service = std::to_string(port);
        const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &res);
        if (rc != 0) {
            // For EAI_SYSTEM the real cause is in errno; other codes have their own text.
            if (rc == EAI_SYSTEM) return std::unexpected(std::string(std::strerror(errno)));
            return std::unexpected(std::string(gai_strerror(rc)));
        }
        std::vector<SocketAddr> out;
        for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
            SocketAddr a;
            if (p->ai_family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
                // An IPv4 address fills only the first 4 bytes, while IPv6 uses all 16.
                std::memcpy(a.ip.bytes.data(), &in->sin_addr, 4);
                a.port = ntohs(in->sin_port);
            } else if (p->ai_family == AF_INET6) {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(p->ai_addr);
                a.ip.v6 = true;
                std::memcpy(a.ip.bytes.data(), &in6->sin6_addr, 16);
                a.port = ntohs(in6->sin6_port);
                a.flowinfo = in6->sin6_flowinfo;
                a.scope_id = in6->sin6_scope_id;
            } else {
                continue;
            }
            out.push_back(a);
        }
        freeaddrinfo(res);
        return out;
    };
}

std::expected<std::vector<SocketAddr>, std::string> resolve_validated_addrs(const RemoteUrl& url,
                                                                            const Resolver& resolver,
                                                                            bool allow_loopback) {
    if (url.host.empty()) return std::unexpected(std::string(URL_NO_HOST));
    auto literal = parse_host_ip(url.host);
    // Success with an empty list stands for an IPv4 literal, and pin_dns relies on that. An empty
    // answer from the resolver is an error below, so the two cannot be confused.
    if (literal && !literal->v6) return std::vector<SocketAddr>{};
    const std::uint16_t port = url.port_or_default();
    std::vector<SocketAddr> addrs;
    if (literal) {
        // An IPv6 literal names its one address; the resolver would only reject the brackets.
        addrs.push_back(SocketAddr{*literal, port});
    } else {
        auto answer = resolver(url.host, port);
        if (!answer) return std::unexpected(std::string(RESOLVE_FAILED_PREFIX) + answer.error());
        addrs = *std::move(answer);
        if (addrs.empty()) return std::unexpected(std::string(RESOLVE_EMPTY));
    }
    // unique removes only neighbouring duplicates, so the list must be sorted first.
    std::sort(addrs.begin(), addrs.end());
    addrs.erase(std::unique(addrs.begin(), addrs.end()), addrs.end());
    for (const auto& a : addrs) {
        // One refused address rejects the whole answer, even when the others would pass.
        if (is_blocked_ip(a.ip) || (!allow_loopback && is_loopback_ip(a.ip))) {
            return std::unexpected(std::string(RESOLVE_BLOCKED));
        }
    }
    return addrs;
}

std::expected<ClientSettings, std::string> pin_dns(ClientSettings settings, const RemoteUrl& url,
                                                   const Resolver& resolver, bool allow_loopback) {
    if (url.host.empty()) return std::unexpected(std::string(URL_NO_HOST));
    const std::string host = url.host;
    auto addrs = resolve_validated_addrs(url, resolver, allow_loopback);
    if (!addrs) return std::unexpected(addrs.error());
    if (addrs->empty()) {
        // An IPv4 literal: nothing to pin, but sockets may still only go to it.
        settings.allowed = std::vector<IpAddr>{*parse_host_ip(host)};
        return settings;
    }
    std::vector<IpAddr> allowed;
    for (const auto& a : *addrs) allowed.push_back(a.ip);
    settings.allowed = std::move(allowed);
    // Only a real host name is pinned. An IPv6 literal needs no lookup, so the allowed list is
    // enough for it.
    if (!parse_host_ip(host)) settings.pinned = PinnedHost{host, url.port_or_default(), *std::move(addrs)};
    return settings;
}

}  // namespace quorvel::relay
