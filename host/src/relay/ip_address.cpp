/*
 * Parses, prints and classifies IP addresses held as bytes in network order, the first 4 in use
 * for IPv4 and all 16 for IPv6. Text enters through parse_ip, or through parse_host_ip where a
 * URL's bracket rule applies. The two classifiers look through IPv6 forms that carry an IPv4
 * address, so that an IPv4 range is recognised in either spelling. Loopback is kept apart from the
 * blocked ranges: is_blocked_ip answers false for it and is_loopback_ip answers true.
 */
#include "relay/ip_address.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace quorvel::relay {

namespace {

// The IPv4 address an IPv6 address carries: ::ffff:0:0/96, 64:ff9b::/96, 2002::/16 and the
// deprecated IPv4-compatible ::/96 (but :: and ::1, which are addresses of their own).
std::optional<IpAddr> embedded_v4(const IpAddr& ip) {
    if (!ip.v6) return std::nullopt;
    const auto& b = ip.bytes;
    static constexpr std::uint8_t MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static constexpr std::uint8_t NAT64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr std::uint8_t COMPATIBLE[12] = {};
    if (std::memcmp(b.data(), MAPPED, 12) == 0 || std::memcmp(b.data(), NAT64, 12) == 0) {
        return IpAddr::v4_of(b[12], b[13], b[14], b[15]);
    }
    // The last test leaves out :: and ::1, whose first three of these bytes are 0 and whose last
    // is 0 or 1. ::2 passes and gives 0.0.0.2.
    if (std::memcmp(b.data(), COMPATIBLE, 12) == 0 && ((b[12] | b[13] | b[14]) != 0 || b[15] > 1)) {
        return IpAddr::v4_of(b[12], b[13], b[14], b[15]);
    }
    // Here the IPv4 address follows the 16-bit prefix instead of ending the address:
    // 2002:0a00:0001:: carries 10.0.0.1.
    if (b[0] == 0x20 && b[1] == 0x02) return IpAddr::v4_of(b[2], b[3], b[4], b[5]);
    return std::nullopt;
}

// Reads four bytes in network order. Covers the unspecified address, the private ranges,
// link-local 169.254, multicast and the broadcast address.
bool blocked_v4(const std::uint8_t* a) {
    if (a[0] == 127) return false;
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return true;
    if (a[0] == 10) return true;
    // The mask keeps the upper four bits, so the second byte may be 16 to 31.
    if (a[0] == 172 && (a[1] & 0xF0) == 16) return true;
    if (a[0] == 192 && a[1] == 168) return true;
    if (a[0] == 169 && a[1] == 254) return true;
    // First bytes 224 to 239, the multicast range.
    if ((a[0] & 0xF0) == 224) return true;
    return a[0] == 255 && a[1] == 255 && a[2] == 255 && a[3] == 255;
}

}  // namespace

// Leaves v6 and the other bytes at their defaults, which mark the result as IPv4.
IpAddr IpAddr::v4_of(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddr ip;
    ip.bytes[0] = a;
    ip.bytes[1] = b;
    ip.bytes[2] = c;
    ip.bytes[3] = d;
    return ip;
}

// Accepts one spelling of IPv4 and refuses short, octal-looking or padded forms, which other
// parsers may read as a different address.
std::optional<IpAddr> parse_ip(std::string_view text) {
    // inet_pton reads a C string: text past a NUL would go unread.
    if (text.empty() || text.size() > 64 || text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string s(text);
    IpAddr ip;
    if (s.find(':') == std::string::npos) {
        // Strict dotted decimal: four parts of 1-3 digits, no leading zeros.
        int parts = 0;
        std::size_t i = 0;
        while (i <= s.size()) {
            std::size_t j = i;
            unsigned v = 0;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - i < 4) v = v * 10 + unsigned(s[j++] - '0');
            const std::size_t len = j - i;
            if (len == 0 || len > 3 || v > 255 || (len > 1 && s[i] == '0') || parts == 4) return std::nullopt;
            ip.bytes[static_cast<std::size_t>(parts++)] = static_cast<std::uint8_t>(v);
            if (j == s.size()) break;
            if (s[j] != '.') return std::nullopt;
            i = j + 1;
            // A dot at the very end, as in "1.2.3.4.", has no part after it.
            if (i == s.size()) return std::nullopt;
        }
        if (parts != 4) return std::nullopt;
        return ip;
    }
    // An address with a zone, such as fe80::1%eth0, is refused.
    if (s.find('%') != std::string::npos) return std::nullopt;
    in6_addr a6{};
    if (inet_pton(AF_INET6, s.c_str(), &a6) != 1) return std::nullopt;
    ip.v6 = true;
    std::memcpy(ip.bytes.data(), &a6, 16);
    return ip;
}

std::optional<IpAddr> parse_host_ip(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        auto ip = parse_ip(host.substr(1, host.size() - 2));
        if (ip && ip->v6) return ip;
        return std::nullopt;
    }
    auto ip = parse_ip(host);
    if (ip && !ip->v6) return ip;
    return std::nullopt;
}

std::string format_ip(const IpAddr& ip) {
    if (!ip.v6) {
        return std::to_string(ip.bytes[0]) + "." + std::to_string(ip.bytes[1]) + "." + std::to_string(ip.bytes[2]) +
               "." + std::to_string(ip.bytes[3]);
    }
    std::uint16_t pieces[8];
    for (std::size_t k = 0; k < 8; ++k)
        pieces[k] = static_cast<std::uint16_t>(ip.bytes[2 * k] << 8 | ip.bytes[2 * k + 1]);
    // The first longest run of two or more zero pieces is compressed.
    int best = -1, best_len = 1;
    for (int k = 0; k < 8;) {
        if (pieces[k] != 0) {
            ++k;
            continue;
        }
        int e = k;
        while (e < 8 && pieces[e] == 0) ++e;
        // Strictly greater, so the first of two equal runs wins; best_len starts at 1, so a single
        // zero piece is written out as 0.
        if (e - k > best_len) {
            best = k;
            best_len = e - k;
        }
        k = e;
    }
    std::string out;
    static constexpr char HEX[] = "0123456789abcdef";
    for (int k = 0; k < 8; ++k) {
        if (k == best) {
            // After an earlier piece its own ":" is already there, so one more completes the "::".
            // For fe80::1 the run starts at piece 1 with length 6, and the skip below resumes at
            // piece 7.
            out.append(k == 0 ? "::" : ":");
            k += best_len - 1;
            continue;
        }
        std::string piece;
        std::uint16_t v = pieces[k];
        // Runs at least once, so a zero piece gives "0"; leading zeros are not written.
        do {
            piece.insert(piece.begin(), HEX[v & 15]);
            v >>= 4;
        } while (v != 0);
        out.append(piece);
        if (k != 7) out.push_back(':');
    }
    return out;
}

bool is_loopback_ip(const IpAddr& ip) {
    if (!ip.v6) return ip.bytes[0] == 127;
    static constexpr std::uint8_t LOOPBACK[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(ip.bytes.data(), LOOPBACK, 16) == 0) return true;
    if (auto v4 = embedded_v4(ip)) return v4->bytes[0] == 127;
    return false;
}

bool is_blocked_ip(const IpAddr& ip) {
    if (!ip.v6) return blocked_v4(ip.bytes.data());
    const auto& b = ip.bytes;
    static constexpr std::uint8_t LOOPBACK[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr std::uint8_t UNSPECIFIED[16] = {};
    // Both whole-address tests come before the embedded check, which does not treat ::1 and :: as
    // IPv4.
    if (std::memcmp(b.data(), LOOPBACK, 16) == 0) return false;
    if (std::memcmp(b.data(), UNSPECIFIED, 16) == 0) return true;
    if (b[0] == 0xff) return true;                           // ff00::/8 multicast
    if ((b[0] & 0xfe) == 0xfc) return true;                  // fc00::/7 unique local
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return true;  // fe80::/10 link-local
    if (auto v4 = embedded_v4(ip)) return blocked_v4(v4->bytes.data());
    return false;
}

}  // namespace quorvel::relay
