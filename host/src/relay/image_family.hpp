#pragma once
// The two image request forms, told apart by the model id, the arguments both image commands
// read, and the bearer header both add.
#include <expected>
#include <string>
#include <string_view>

#include "wire/call.hpp"

namespace quorvel::relay {

inline constexpr std::string_view VIREL_PREFIX = "virel-image-";

// The id's first 12 bytes, with A-Z lowered, read "virel-image-".
bool is_virel_model(std::string_view model);

// The texts an image command reads from its arguments, in this order; the first one missing or
// not a string is the error. `image_data_url` is read only `with_picture`.
struct ImageArgs {
    std::string base_url;
    std::string api_key;
    std::string model;
    std::string image_data_url;  // the picture to redraw, as a data: address
    std::string prompt;
};
std::expected<ImageArgs, std::string> read_image_args(const bridge::Json& args, std::string_view command,
                                                      bool with_picture);

}  // namespace quorvel::relay
