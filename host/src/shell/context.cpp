/*
 * Parses version and address texts strictly. Both parsers fill `out` as they go, so after a false
 * result it may be partly written and must not be used.
 */
#include "shell/context.hpp"

#include <charconv>

namespace quorvel::shell {

namespace {
bool parse_number(std::string_view text, unsigned& out) {
    // "0" is accepted but "01" is not.
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Overflow sets `ec`, and the end check refuses trailing text such as "4-beta".
    return ec == std::errc{} && end == text.data() + text.size();
}
}  // namespace

bool parse_semver(std::string_view text, SemVer& out) {
    const size_t a = text.find('.');
    if (a == std::string_view::npos) return false;
    const size_t b = text.find('.', a + 1);
    if (b == std::string_view::npos) return false;
    return parse_number(text.substr(0, a), out.major) && parse_number(text.substr(a + 1, b - a - 1), out.minor) &&
           parse_number(text.substr(b + 1), out.patch);
}

bool parse_url(std::string_view text, ParsedUrl& out) {
    const size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    out.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 3);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // "localhost:1420" splits into host "localhost" and port 1420; a colon with no digits after it
    // is refused.
    const size_t port = authority.rfind(':');
    if (port != std::string_view::npos) {
        if (!parse_number(authority.substr(port + 1), out.port) || out.port > 65535) return false;
        authority = authority.substr(0, port);
    } else {
        // Every scheme but https falls back to 80.
        out.port = out.scheme == "https" ? 443 : 80;
    }
    // Tested after the port is cut off, so ":80" is refused too.
    if (authority.empty()) return false;
    out.host = std::string(authority);
    return true;
}

}  // namespace quorvel::shell
