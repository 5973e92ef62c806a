#pragma once
// A theme's look: colours, type sizes and weights, the keyword underline and the minimal
// flag. The theme record, the page's theme record and a render's override all carry it;
// it is the part an override replaces. The field list is written once, here.
#include <cstdint>
#include <string>

// X(type, name) for every field of the look, in the order the records list them. Other
// layers generate their mappings from it (the page's records use the names as JSON keys).
#define QUORVEL_THEME_LOOK_FIELDS(X)  \
    X(std::string, primary)           \
    X(std::string, light_bg)          \
    X(std::string, light_tag)         \
    X(std::string, dark_text)         \
    X(std::string, title_color)       \
    X(std::uint16_t, h1_font_size)    \
    X(std::uint16_t, h1_font_weight)  \
    X(std::uint16_t, h2_font_size)    \
    X(std::uint16_t, h2_font_weight)  \
    X(std::uint16_t, h3_font_size)    \
    X(std::uint16_t, h3_font_weight)  \
    X(std::uint16_t, body_font_size)  \
    X(std::uint16_t, list_font_size)  \
    X(std::uint16_t, quote_font_size) \
    X(std::uint16_t, tip_font_size)   \
    X(std::string, body_color)        \
    X(std::string, rule_color)        \
    X(std::string, underline_css)     \
    X(bool, minimal)

namespace quorvel::engine::theme {

struct ThemeLook {
#define QUORVEL_THEME_LOOK_MEMBER(type, name) type name{};
    QUORVEL_THEME_LOOK_FIELDS(QUORVEL_THEME_LOOK_MEMBER)
#undef QUORVEL_THEME_LOOK_MEMBER

    bool operator==(const ThemeLook&) const = default;
};

}  // namespace quorvel::engine::theme
