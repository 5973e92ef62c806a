/*
 * Sorts model ids by a prefix test and fills ImageArgs from a table that pairs an argument key
 * with the member it goes into, stopping at the first key that cannot be read.
 */
#include "relay/image_family.hpp"

#include "wire/args.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::relay {

bool is_virel_model(std::string_view model) {
    return engine::text::equals_ascii_lowered(model.substr(0, VIREL_PREFIX.size()), VIREL_PREFIX);
}

std::expected<ImageArgs, std::string> read_image_args(const bridge::Json& args, std::string_view command,
                                                      bool with_picture) {
    struct Field {
        std::string_view key;
        std::string ImageArgs::*into;
    };
    // Row order decides which fault is reported when several arguments are bad.
    static constexpr Field FIELDS[] = {{"baseUrl", &ImageArgs::base_url},
                                       {"apiKey", &ImageArgs::api_key},
                                       {"model", &ImageArgs::model},
                                       {"imageDataUrl", &ImageArgs::image_data_url},
                                       {"prompt", &ImageArgs::prompt}};
    ImageArgs out;
    for (const Field& field : FIELDS) {
        // Skipped before the arguments are looked at, so the member stays empty and a missing
        // picture is no error.
        if (field.into == &ImageArgs::image_data_url && !with_picture) continue;
        auto text = bridge::read_text(args, field.key, command);
        if (!text) return std::unexpected(text.error());
        out.*field.into = *std::move(text);
    }
    return out;
}

}  // namespace quorvel::relay
