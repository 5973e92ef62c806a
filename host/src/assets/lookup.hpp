#pragma once
// From a request path of the application scheme to the embedded file that answers it.
#include <expected>
#include <string>
#include <string_view>

#include "assets/page_files.hpp"

namespace quorvel::assets {

// The table key for a request path (query and fragment already removed).
std::string path_to_key(std::string_view path);

// Splits the path out of a request URI: after the origin, before "?" or "#".
std::string uri_path(std::string_view uri);

struct Served {
    std::string key;    // the key that answered, after fallbacks
    std::string bytes;  // decompressed
};

// The file for a request path: the key itself, then key + ".html", key + "/index.html",
// then "/index.html". Fails with an asset-not-found text naming the path.
std::expected<Served, std::string> find(const PageFiles& files, std::string_view path);

}  // namespace quorvel::assets
