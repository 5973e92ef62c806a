#pragma once
// IP addresses and the blocked-address table of outbound requests.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::relay {

struct IpAddr {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // IPv4 uses the first four

    static IpAddr v4_of(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    auto operator<=>(const IpAddr&) const = default;
};

// Dotted-decimal IPv4 ("127.0.0.1") or a bare IPv6 literal ("::1"), nothing else.
std::optional<IpAddr> parse_ip(std::string_view text);
// The host text of a parsed URL as an IP: dotted-decimal IPv4, or "[...]" IPv6.
std::optional<IpAddr> parse_host_ip(std::string_view host);

// "10.0.0.1"; IPv6 in the compressed form with lower-case hex ("::ffff:a00:1").
std::string format_ip(const IpAddr& ip);

// 127.0.0.0/8 and ::1, and an IPv4 loopback carried inside an IPv6 address.
bool is_loopback_ip(const IpAddr& ip);

// Private, link-local, multicast, unspecified and broadcast addresses. IPv6 forms that carry
// an IPv4 address (mapped, NAT64, 6to4) are judged by the address they carry.
bool is_blocked_ip(const IpAddr& ip);

}  // namespace quorvel::relay
