/*
 * Assembles the answer to one request: the file is looked up, typed by its key and bytes, and, if
 * it is an HTML file, passed through the security policy. Other files keep their bytes unchanged
 * and get no policy header. A failed lookup is handed on as the error text.
 */
#include "assets/response.hpp"

#include "assets/asset_source.hpp"
#include "assets/lookup.hpp"
#include "assets/mime.hpp"

namespace quorvel::assets {

std::expected<Response, std::string> respond(const PageFiles& files, std::string_view path, std::string_view policy,
                                             std::string_view origin, const NonceSource& nonce) {
    std::expected<Served, std::string> served = find(files, path);
    if (!served) return std::unexpected(served.error());
    Response out;
    // From here on the key that answered counts, not the requested path: "/about" answered by
    // "/index.html" gets the hashes of "/index.html".
    out.key = std::move(served->key);
    out.content_type = std::string(mime_type(out.key, served->bytes));
    out.headers.emplace_back("Content-Type", out.content_type);
    out.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    if (out.key.ends_with(".html")) {
        const std::vector<PolicyHash> hashes = hashes_for(files, out.key);
        PolicedDocument doc = apply_policy(served->bytes, policy, hashes, nonce);
        out.body = std::move(doc.html);
        out.headers.emplace_back("Content-Security-Policy", std::move(doc.header));
    } else {
        out.body = std::move(served->bytes);
    }
    return out;
}

}  // namespace quorvel::assets
