#pragma once
// Base64 with the standard alphabet of RFC 4648 and canonical "=" padding.
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::relay {

std::string base64_encode(std::string_view bytes);

// Strict: no white space, canonical padding, no stray bits in the last symbol. The error is
// one of "Invalid symbol {byte}, offset {offset}.", "Invalid input length: {symbols}",
// "Invalid last symbol {byte}, offset {offset}." and "Invalid padding".
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace quorvel::relay
