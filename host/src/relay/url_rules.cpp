/*
 * Judges an address in a fixed order (form, credentials, host, scheme, IP literal, loopback) and
 * returns the text of the first rule broken.
 */
#include "relay/url_rules.hpp"

#include "quorvel/engine/text.hpp"
#include "relay/ip_address.hpp"

namespace quorvel::relay {

bool is_loopback_host(std::string_view host) {
    if (engine::text::equals_ascii_lowered(host, "localhost")) return true;
    auto ip = parse_host_ip(host);
    // An IPv6 loopback does not count, so http to it is refused as not https.
    return ip && !ip->v6 && ip->bytes[0] == 127;
}

std::expected<RemoteUrl, std::string> validate_remote_url(std::string_view text, bool allow_loopback) {
    auto url = parse_url(text);
    if (!url) return std::unexpected(std::string(URL_INVALID));
    if (!url->username.empty() || !url->password.empty()) return std::unexpected(std::string(URL_CREDENTIALS));
    if (url->host.empty()) return std::unexpected(std::string(URL_NO_HOST));
    const bool loopback = is_loopback_host(url->host);
    if (!(url->scheme == "https" || (url->scheme == "http" && loopback))) {
        return std::unexpected(std::string(URL_HTTPS_ONLY));
    }
    // An IPv6 literal passes here; resolve_validated_addrs checks it later.
    if (auto ip = parse_host_ip(url->host); ip && !ip->v6) {
        if (is_blocked_ip(*ip) || (!allow_loopback && is_loopback_ip(*ip))) {
            return std::unexpected(std::string(URL_BLOCKED_LITERAL));
        }
    }
    // Catches "localhost", which is no IP literal and so slips past the block above.
    if (!allow_loopback && loopback) return std::unexpected(std::string(URL_BLOCKED_LITERAL));
    return url;
}

}  // namespace quorvel::relay
