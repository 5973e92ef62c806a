#pragma once
#include <string_view>

namespace quorvel::assets {

// The Content-Type for a served file: ".svg" keys by name, then the bytes' signature,
// then the key's extension; "text/html" when nothing decides.
std::string_view mime_type(std::string_view key, std::string_view bytes);

}  // namespace quorvel::assets
