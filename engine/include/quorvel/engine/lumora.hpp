#pragma once
// Social-card layout planner: recipes, categories, layout choice and title shortening.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::engine::lumora {

enum class RecipeFamily : std::uint8_t { Editorial = 0, Swiss = 1 };

struct LayoutRecipe {
    std::string id;
    std::string label;
    float min_density = 0.0f;
    RecipeFamily family = RecipeFamily::Editorial;
    bool operator==(const LayoutRecipe&) const = default;
};

class Category {
public:
    enum Value : std::uint8_t { Tech = 0, Life, Finance, Food, Travel, Quote, List, Comparison };

    constexpr Category(Value v = Life) noexcept : value_(v) {}
    constexpr operator Value() const noexcept { return value_; }

    // Never fails: unknown words give Life.
    static Category parse_lossy(std::string_view word);
    // Recipe ids this category allows.
    std::span<const std::string_view> allowed() const noexcept;

private:
    Value value_;
};

std::vector<LayoutRecipe> recipes();
LayoutRecipe select_layout(Category category, bool prefer_swiss, float density);
// At most 10 characters.
std::string shorten_title(std::string_view title);

}  // namespace quorvel::engine::lumora
