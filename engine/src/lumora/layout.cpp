#include <algorithm>
#include <cmath>

#include "quorvel/engine/lumora.hpp"

namespace quorvel::engine::lumora {

LayoutRecipe select_layout(Category category, bool prefer_swiss, float density) {
    const std::vector<LayoutRecipe> all = recipes();
    const std::span<const std::string_view> allowed = category.allowed();

    std::vector<LayoutRecipe> candidates;
    for (const LayoutRecipe& r : all) {
        const bool is_allowed = std::find(allowed.begin(), allowed.end(), r.id) != allowed.end();
        // A NaN density fails this comparison for every recipe and so reaches the fallback.
        if (is_allowed && r.min_density <= density) candidates.push_back(r);
    }

    if (candidates.empty()) {
        // The fallback ignores the category: the recipes meant for the sparsest content.
        float lowest = all.front().min_density;
        for (const LayoutRecipe& r : all) lowest = std::min(lowest, r.min_density);
        for (const LayoutRecipe& r : all)
            if (std::fabs(r.min_density - lowest) < 0.000001f) candidates.push_back(r);
    }

    const RecipeFamily preferred = prefer_swiss ? RecipeFamily::Swiss : RecipeFamily::Editorial;
    std::stable_sort(candidates.begin(), candidates.end(), [preferred](const LayoutRecipe& a, const LayoutRecipe& b) {
        const bool a_pref = a.family == preferred;
        const bool b_pref = b.family == preferred;
        if (a_pref != b_pref) return a_pref;
        return a.min_density > b.min_density;
    });
    return candidates.front();
}

}  // namespace quorvel::engine::lumora
