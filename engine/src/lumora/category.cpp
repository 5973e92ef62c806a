#include <array>

#include "quorvel/engine/lumora.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::lumora {

namespace {

struct CategoryWords {
    Category::Value value;
    std::array<std::string_view, 3> words;  // unused slots are empty
};

constexpr std::array<CategoryWords, 8> WORDS{{
    {Category::Tech, {"tech", "技术", "科技"}},
    {Category::Life, {"生活", "lifestyle", ""}},
    {Category::Finance, {"finance", "财经", "金融"}},
    {Category::Food, {"food", "美食", ""}},
    {Category::Travel, {"travel", "旅行", ""}},
    {Category::Quote, {"quote", "金句", "语录"}},
    {Category::List, {"list", "清单", ""}},
    {Category::Comparison, {"comparison", "对比", ""}},
}};

constexpr std::array<std::string_view, 3> ALLOWED_TECH{"M04", "S05", "M01"};
constexpr std::array<std::string_view, 3> ALLOWED_LIFE{"M01", "S01", "M04"};
constexpr std::array<std::string_view, 3> ALLOWED_FINANCE{"M04", "S05", "M09"};
constexpr std::array<std::string_view, 3> ALLOWED_FOOD{"M01", "S01", "M04"};
constexpr std::array<std::string_view, 3> ALLOWED_TRAVEL{"M01", "S01", "M04"};
constexpr std::array<std::string_view, 3> ALLOWED_QUOTE{"S01", "S09", "M01"};
constexpr std::array<std::string_view, 3> ALLOWED_LIST{"M09", "M04", "S05"};
constexpr std::array<std::string_view, 3> ALLOWED_COMPARISON{"S05", "M04", "M09"};

}  // namespace

Category Category::parse_lossy(std::string_view word) {
    // Every word of the table is ASCII lower case or Chinese. The only characters outside
    // ASCII whose full lower-case form is an ASCII letter lower-case to "k" (the Kelvin sign),
    // which no word contains, so ASCII lower-casing matches exactly the same texts.
    const std::string lower = text::ascii_lower(word);
    for (const CategoryWords& row : WORDS)
        for (std::string_view w : row.words)
            if (!w.empty() && w == lower) return row.value;
    return Life;
}

std::span<const std::string_view> Category::allowed() const noexcept {
    switch (value_) {
        case Tech: return ALLOWED_TECH;
        case Life: return ALLOWED_LIFE;
        case Finance: return ALLOWED_FINANCE;
        case Food: return ALLOWED_FOOD;
        case Travel: return ALLOWED_TRAVEL;
        case Quote: return ALLOWED_QUOTE;
        case List: return ALLOWED_LIST;
        case Comparison: return ALLOWED_COMPARISON;
    }
    return ALLOWED_LIFE;
}

}  // namespace quorvel::engine::lumora
