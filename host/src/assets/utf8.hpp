#pragma once
#include <string>
#include <string_view>

namespace quorvel::assets {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal
// ill-formed subpart), as a lossy decoder does.
std::string valid_utf8(std::string_view bytes);

}  // namespace quorvel::assets
