/*
 * Leads from a request URI to an embedded file: uri_path cuts out the path, and find turns such a
 * path into a key and tries it with its fallbacks. The last fallback is the root page, so an
 * unknown path is normally answered with "/index.html", and the error remains for when no
 * candidate can be read.
 */
#include "assets/lookup.hpp"

#include <array>
#include <optional>

#include "assets/asset_source.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::assets {

std::string path_to_key(std::string_view path) {
    // One trailing slash is dropped, so "/docs/" and "/docs" share a key, while "/" becomes empty
    // and then "index.html".
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = engine::text::to_valid_utf8(engine::text::percent_decode(path));
    if (decoded.empty()) {
        decoded = "index.html";
    } else if (decoded.front() == '/') {
        decoded.erase(0, 1);
    }
    // "//a" has lost one slash by now and is already the key "/a"; "/a" has become "a" and gets
    // its slash back below.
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
        // A damaged stream looks like a missing key here, so the next candidate is tried.
        if (std::optional<std::string> bytes = get(files, candidate)) {
            return Served{candidate, std::move(*bytes)};
        }
    }
    return std::unexpected("asset not found: " + std::string(path));
}

}  // namespace quorvel::assets
