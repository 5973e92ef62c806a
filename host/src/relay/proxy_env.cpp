/*
 * Chooses a request's proxy from variables read through an `EnvLookup`, so the choice can be made
 * without the real process environment. The scheme's own variable is tried before the general one,
 * and the exemption list is read only once a proxy has been found. In that list, IP hosts are
 * compared bit by bit and names by whole labels.
 */
#include "relay/proxy_env.hpp"

#include <cstdlib>

#include "quorvel/engine/text.hpp"
#include "relay/ip_address.hpp"

namespace quorvel::relay {

namespace {

// An empty value counts as unset: with HTTP_PROXY="" the lower-case name is tried next.
std::optional<std::string> first_set(const EnvLookup& env, const char* upper, const char* lower) {
    for (const char* name : {upper, lower}) {
        if (auto v = env(name); v && !v->empty()) return v;
    }
    return std::nullopt;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool in_cidr(const IpAddr& ip, std::string_view entry) {
    const std::size_t slash = entry.find('/');
    auto net = parse_ip(entry.substr(0, slash));
    if (!net || net->v6 != ip.v6) return false;
    const int max_bits = ip.v6 ? 128 : 32;
    int bits = max_bits;
    if (slash != std::string_view::npos) {
        bits = 0;
        const std::string_view b = entry.substr(slash + 1);
        // Three digits at most keep `bits` under 1000, so it cannot overflow before the range
        // check.
        if (b.empty() || b.size() > 3) return false;
        for (char c : b) {
            if (c < '0' || c > '9') return false;
            bits = bits * 10 + (c - '0');
        }
        if (bits > max_bits) return false;
    }
    for (int k = 0; k < bits; ++k) {
        const auto byte = static_cast<std::size_t>(k / 8);
        // Bits count from the most significant: k = 9 is bit 6 of byte 1.
        const int bit = 7 - k % 8;
        if (((ip.bytes[byte] >> bit) & 1) != ((net->bytes[byte] >> bit) & 1)) return false;
    }
    return true;
}

}  // namespace

EnvLookup process_env() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

bool no_proxy_matches(std::string_view list, std::string_view host_text) {
    std::string_view host = host_text;
    if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    const auto ip = parse_ip(host);
    const std::string h = engine::text::ascii_lower(host);
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        std::string_view entry = trim(list.substr(start, comma - start));
        // One past the end stops the loop after the last entry.
        start = comma == std::string_view::npos ? list.size() + 1 : comma + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        if (ip) {
            std::string_view e = entry;
            if (e.size() >= 2 && e.front() == '[') e = e.substr(1, e.find(']') - 1);
            if (in_cidr(*ip, e)) return true;
            // An IP host is never compared as a domain name.
            continue;
        }
        std::string d = engine::text::ascii_lower(entry);
        // "*.example.com" loses its star here and its dot below, so it also exempts example.com
        // itself.
        if (d.starts_with("*.")) d.erase(0, 1);
        if (d.starts_with('.')) d.erase(0, 1);
        // The dot before the suffix is required: "a.example.com" matches "example.com",
        // "notexample.com" does not.
        if (h == d || (h.size() > d.size() && h.ends_with(d) && h[h.size() - d.size() - 1] == '.')) return true;
    }
    return false;
}

std::optional<std::string> proxy_for(const RemoteUrl& url, const EnvLookup& env) {
    std::optional<std::string> proxy;
    if (url.scheme == "http") proxy = first_set(env, "HTTP_PROXY", "http_proxy");
    if (url.scheme == "https") proxy = first_set(env, "HTTPS_PROXY", "https_proxy");
    if (!proxy) proxy = first_set(env, "ALL_PROXY", "all_proxy");
    if (!proxy) return std::nullopt;
    if (auto no_proxy = first_set(env, "NO_PROXY", "no_proxy"); no_proxy && no_proxy_matches(*no_proxy, url.host)) {
        return std::nullopt;
    }
    return proxy;
}

}  // namespace quorvel::relay
