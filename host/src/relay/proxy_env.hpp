#pragma once
// The proxy a request goes through, from the standard environment variables in either case:
// HTTP_PROXY / HTTPS_PROXY by the request's scheme, ALL_PROXY for either, NO_PROXY to exempt
// hosts. (libcurl alone ignores upper-case HTTP_PROXY.)
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "relay/remote_url.hpp"

namespace quorvel::relay {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_env();

// The proxy URL for this request, or none for a direct connection.
std::optional<std::string> proxy_for(const RemoteUrl& url, const EnvLookup& env);

// Whether a NO_PROXY list exempts this host: "*", a domain (and its subdomains, a leading dot
// allowed), or an IP address or CIDR range for IP hosts.
bool no_proxy_matches(std::string_view list, std::string_view host);

}  // namespace quorvel::relay
