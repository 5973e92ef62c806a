#pragma once
// The embedded page as the build generates it: every file of the page build, Brotli
// compressed and keyed by "/" + its path, plus the script and style hashes the content
// security policy of HTML responses needs.
#include <cstddef>
#include <span>
#include <string_view>

namespace quorvel::assets {

struct Asset {
    std::string_view key;                       // "/index.html", "/assets/x.js"
    std::span<const unsigned char> compressed;  // one Brotli stream
};

struct PolicyHash {
    enum Kind { Script, Style };
    Kind kind = Script;
    std::string_view source;  // "'sha256-...'" as it stands in the policy
};

struct PageHashes {
    std::string_view key;  // an HTML file's key
    std::span<const PolicyHash> hashes;
};

struct PageFiles {
    std::span<const Asset> assets;
    std::span<const PolicyHash> global_hashes;  // added to every HTML response
    std::span<const PageHashes> per_page;
};

}  // namespace quorvel::assets
