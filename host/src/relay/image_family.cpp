#include "relay/image_family.hpp"

#include "quorvel/engine/text.hpp"

namespace quorvel::relay {

bool is_virel_model(std::string_view model) {
    return engine::text::equals_ascii_lowered(model.substr(0, VIREL_PREFIX.size()), VIREL_PREFIX);
}

}  // namespace quorvel::relay
