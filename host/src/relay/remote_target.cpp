/*
 * Validates the address, then pins the client to what its host resolves to, returning the first
 * failure's text. `allow_loopback` goes to both steps, since an ordinary name can still resolve to
 * a loopback address.
 */
#include "relay/remote_target.hpp"

#include "relay/resolve.hpp"
#include "relay/url_rules.hpp"

namespace quorvel::relay {

std::expected<RemoteTarget, std::string> reach_remote(std::string_view address, ClientSettings limits,
                                                      const RelayConfig& config, bool allow_loopback) {
    auto url = validate_remote_url(address, allow_loopback);
    if (!url) return std::unexpected(url.error());
    auto pinned = pin_dns(config.base_settings(std::move(limits)), *url, config.resolver, allow_loopback);
    if (!pinned) return std::unexpected(pinned.error());
    return RemoteTarget{*std::move(url), *std::move(pinned)};
}

}  // namespace quorvel::relay
