#include "assets/lookup.hpp"

#include <array>
#include <optional>

#include "assets/asset_source.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::assets {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}
}  // namespace

std::string path_to_key(std::string_view path) {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = engine::text::to_valid_utf8(percent_decode(path));
    if (decoded.empty()) {
        decoded = "index.html";
    } else if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    if (!decoded.empty() && decoded.front() == '/') return decoded;
    return "/" + decoded;
}

std::string uri_path(std::string_view uri) {
    const size_t scheme_end = uri.find("://");
    if (scheme_end != std::string_view::npos) {
        const size_t path_start = uri.find_first_of("/?#", scheme_end + 3);
        uri = path_start == std::string_view::npos ? std::string_view{} : uri.substr(path_start);
    }
    const size_t cut = uri.find_first_of("?#");
    if (cut != std::string_view::npos) uri = uri.substr(0, cut);
    return std::string(uri);
}

std::expected<Served, std::string> find(const PageFiles& files, std::string_view path) {
    const std::string key = path_to_key(path);
    const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        if (std::optional<std::string> bytes = get(files, candidate)) {
            return Served{candidate, std::move(*bytes)};
        }
    }
    return std::unexpected("asset not found: " + std::string(path));
}

}  // namespace quorvel::assets
