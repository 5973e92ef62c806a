/*
 * Builds the one-line text of a failed exchange: a kind word, the error's own text, then its
 * causes.
 */
#include "relay/transport_error.hpp"

#include <algorithm>

namespace quorvel::relay {

std::string send_error_text(std::string_view url) { return "error sending request for url (" + std::string(url) + ")"; }

std::string describe_request_error(const TransportError& error) {
    // The first flag set wins, so a connection attempt that timed out reads as a time-out.
    const char* kind = error.timeout            ? "请求超时"
                       : error.connect          ? "连接失败"
                       : error.header_too_large ? "响应头过大"
                                                : "请求失败";
    std::vector<std::string> parts{error.text};
    for (const auto& cause : error.causes) {
        // Whole strings are compared: text "a" with causes "b", "a", "b" gives "a -> b".
        if (std::find(parts.begin(), parts.end(), cause) == parts.end()) parts.push_back(cause);
    }
    std::string out = std::string(kind) + ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.append(" -> ");
        out.append(parts[i]);
    }
    return out;
}

}  // namespace quorvel::relay
