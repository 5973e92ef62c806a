#pragma once
// Reading the embedded page: decompression and the per-key hash lists.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/page_files.hpp"

namespace quorvel::assets {

// Decompresses one Brotli stream; nothing when the stream is damaged or truncated.
std::optional<std::string> decompress(std::span<const unsigned char> compressed);

// The decompressed file under `key`, or nothing (no such key, or a damaged stream).
std::optional<std::string> get(const PageFiles& files, std::string_view key);

// The global hashes followed by the page's own, in their order.
std::vector<PolicyHash> hashes_for(const PageFiles& files, std::string_view key);

}  // namespace quorvel::assets
