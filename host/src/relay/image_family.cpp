#include "relay/image_family.hpp"

namespace quorvel::relay {

bool is_virel_model(std::string_view model) {
    if (model.size() < VIREL_PREFIX.size()) return false;
    for (std::size_t i = 0; i < VIREL_PREFIX.size(); ++i) {
        char c = model[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != VIREL_PREFIX[i]) return false;
    }
    return true;
}

}  // namespace quorvel::relay
