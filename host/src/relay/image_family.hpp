#pragma once
// The two image request forms, told apart by the model id, and the bearer header both image
// commands add.
#include <string_view>

namespace quorvel::relay {

inline constexpr std::string_view VIREL_PREFIX = "virel-image-";

// The id's first 12 bytes, with A-Z lowered, read "virel-image-".
bool is_virel_model(std::string_view model);

}  // namespace quorvel::relay
