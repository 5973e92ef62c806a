#pragma once
// Absolute URLs in the normalised form browsers give them: lower-case scheme and domain,
// domains in their ASCII-compatible form, dotted-decimal IPv4, bracketed and compressed IPv6,
// default ports dropped, and an http(s) path that is never empty.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::relay {

struct RemoteUrl {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;                   // empty when the URL has none (data:text/plain,x)
    std::optional<std::uint16_t> port;  // explicit and not the scheme's default
    std::string path;
    std::optional<std::string> query;     // without the "?"
    std::optional<std::string> fragment;  // without the "#"

    // The whole serialisation.
    std::string href() const;
    // What goes on the wire: the serialisation without credentials and fragment.
    std::string request_url() const;
    // The explicit port, else the scheme's default (443 for schemes without one).
    std::uint16_t port_or_default() const;

    bool operator==(const RemoteUrl&) const = default;
};

// The scheme's default port: 80 http and ws, 443 https and wss, 21 ftp.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses `text` as an absolute URL. The error is the parser's own description.
std::expected<RemoteUrl, std::string> parse_url(std::string_view text);

// `path` joined onto the base's path with exactly one "/", the base's query kept.
std::expected<RemoteUrl, std::string> append_url_path(const RemoteUrl& base, std::string_view path);

}  // namespace quorvel::relay
