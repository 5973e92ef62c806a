// The 22 built-in themes. They are held as constant rows and turned into owned records on
// every call, so callers may change what they get without touching anyone else's copy.
#include <array>
#include <cstdint>
#include <string_view>

#include "quorvel/engine/theme.hpp"

namespace quorvel::engine::theme {
namespace {

// The six plain themes share one set of sizes and weights.
struct PlainRow {
    // The views point at string literals, which live as long as the program, so a row owns nothing
    // and can be held at compile time.
    std::string_view id, name, primary, light_bg, light_tag, dark_text, title_color, body_color, rule_color,
        underline_css;
    // Written out per row here, while zuvi_theme works it out from style_index. In this table it
    // is true in just the two rows with index 4.
    bool minimal;
    // Selects the heading layout in heading_layout: 4 gives the left rule, while 0 and 5 fall
    // through to the badge. Several rows share a value, so it cannot serve as a key; id does that.
    std::uint8_t style_index;
};

// Fields are filled by position, so a new column must go into every row at the same place. Each
// underline_css repeats its row's rule_color as text, so changing one colour means changing both.
// The array size has to grow with the rows: too small fails to compile, too large leaves rows with
// empty fields.
constexpr std::array<PlainRow, 6> PLAIN = {{
    {"wexa-green", "翡翠", "#059669", "#ECFDF5", "#A7F3D0", "#065F46", "#065F46", "#374151", "#A7F3D0",
     "border-bottom:2px solid #A7F3D0;font-weight:600;", false, 0},
    {"red-white", "朱红", "#DC2626", "#FEF2F2", "#FEE2E2", "#991B1B", "#1C1917", "#374151", "#FECACA",
     "border-bottom:2px solid #FECACA;font-weight:600;", false, 0},
    {"graphite-minimal", "石墨", "#52525B", "#F5F5F5", "#E5E5E5", "#404040", "#1C1917", "#404040", "#52525B",
     "border-bottom:2px solid #52525B;font-weight:600;", true, 4},
    {"zen-whitespace", "灰绿", "#4A5D52", "#F4F7F5", "#B5C8BC", "#3A4A40", "#2F3D35", "#4A5D52", "#B5C8BC",
     "border-bottom:1.5px solid #B5C8BC;font-weight:500;", true, 4},
    {"wexa-ticket", "碧绿", "#059669", "#ECFDF5", "#A7F3D0", "#065F46", "#065F46", "#374151", "#A7F3D0",
     "border-bottom:2px solid #A7F3D0;font-weight:600;", false, 0},
    {"olive-journal", "墨橙", "#1e1f23", "#FBF7F0", "#ed7b2f", "#1e1f23", "#1e1f23", "#3a3a3a", "#ed7b2f",
     "border-bottom:2px solid #ed7b2f;font-weight:600;", false, 5},
}};

// The imagery themes: colours plus the arguments of zuvi_theme.
struct ZuviRow {
    // There is no underline_css column, because zuvi_theme builds that style from rule_color.
    std::string_view id, name, primary, light_bg, light_tag, dark_text, title_color, body_color, rule_color;
    // Runs from 1 to 16, once each. It decides both the heading layout and, inside zuvi_theme, the
    // minimal flag.
    std::uint8_t style_index;
    // Pixel sizes. The h3 size has no column because zuvi_theme fixes it, and list, quote and tip
    // sizes follow from body.
    std::uint16_t h1, h2, body;
};

// clang-format off
constexpr std::array<ZuviRow, 16> ZUVI = {{
    {"zuvi-white-porcelain", "白瓷", "#0066CC", "#F5F5F7", "#E8E8ED", "#1D1D1F", "#1D1D1F", "#2C2C2E", "#D2D2D7", 1, 30, 22, 17},
    {"zuvi-blueprint", "蓝图", "#533AFD", "#F4F7FB", "#E8EDFF", "#1C1E54", "#0D253D", "#273951", "#D7DFEA", 2, 29, 21, 16},
    {"zuvi-purple-line", "紫线", "#5E6AD2", "#F4F4F6", "#ECECF8", "#0D0E10", "#0D0E10", "#3A3A40", "#E6E6EA", 3, 29, 21, 16},
    {"zuvi-ink-line", "墨线", "#000000", "#F7F7F7", "#EEEEEE", "#111111", "#111111", "#3F3F46", "#D4D4D8", 4, 29, 21, 16},
    {"zuvi-clay", "陶土", "#CC785C", "#F5F0E8", "#EAD8CC", "#5A4E3C", "#141413", "#3D3D3A", "#E6DFD8", 5, 29, 22, 16},
    {"zuvi-rice-paper", "宣纸", "#5645D4", "#FAFAF9", "#FFF2B2", "#37352F", "#252323", "#37352F", "#E6E3DF", 6, 29, 21, 16},
    {"zuvi-red-annotation", "朱批", "#E3120B", "#F7F5F2", "#F9D8D5", "#111111", "#111111", "#2A2A2A", "#D9D4CD", 7, 30, 22, 16},
    {"zuvi-apricot-paper", "杏纸", "#990F3D", "#FFF8F2", "#F2DDD1", "#262A33", "#262A33", "#4E4B48", "#D8C3B0", 8, 30, 22, 16},
    {"zuvi-plain-paper", "素纸", "#111111", "#F5F5F5", "#E8E8E8", "#111111", "#111111", "#111111", "#CFCFCF", 9, 32, 23, 17},
    {"zuvi-fluorite", "萤石", "#B7FF3C", "#151515", "#2A2A2A", "#F6FFE5", "#F6FFE5", "#E5E7EB", "#B7FF3C", 10, 30, 22, 16},
    {"zuvi-neon", "霓虹", "#E6007A", "#FFF4FB", "#DDFBFF", "#151515", "#151515", "#333333", "#151515", 11, 30, 22, 16},
    {"zuvi-orange-clay", "橙陶", "#F24E1E", "#F7F7F5", "#FFE3D8", "#0D0D0D", "#0D0D0D", "#1E1E1E", "#E6E6E6", 12, 29, 21, 16},
    {"zuvi-cinnabar", "朱砂", "#C91010", "#FFF7F4", "#FAD9D4", "#1A1A1A", "#1A1A1A", "#333333", "#E8C7C2", 13, 30, 22, 16},
    {"zuvi-gold-foil", "金箔", "#B88A45", "#F5F3EF", "#E8DDCA", "#26221D", "#1D1B18", "#45413B", "#CDBB9E", 14, 30, 22, 16},
    {"zuvi-bamboo-slip", "竹简", "#756044", "#F7F1E5", "#E9DDC5", "#332B21", "#2A241C", "#4E4437", "#C8B797", 15, 29, 21, 16},
    {"zuvi-green-letter", "青笺", "#2F6F5E", "#F2F8F4", "#D3F8B6", "#1F2933", "#1F2933", "#374151", "#BDD4C9", 16, 29, 21, 16},
}};
// clang-format on

Theme from_row(const PlainRow& r) {
    Theme t;
    t.id = r.id;
    t.name = r.name;
    t.primary = r.primary;
    t.light_bg = r.light_bg;
    t.light_tag = r.light_tag;
    t.dark_text = r.dark_text;
    t.title_color = r.title_color;
    t.h1_font_size = 22;
    t.h1_font_weight = 800;
    t.h2_font_size = 19;
    t.h2_font_weight = 800;
    t.h3_font_size = 16;
    t.h3_font_weight = 800;
    t.body_font_size = 15;
    t.list_font_size = 15;
    // One above the body size, with the tip one below it, both as plain constants. Changing the
    // body size here does not move them, unlike in zuvi_theme.
    t.quote_font_size = 16;
    t.tip_font_size = 14;
    t.body_color = r.body_color;
    t.rule_color = r.rule_color;
    // Copied as written, which lets a row depart from the usual form: zen-whitespace has a 1.5px
    // line and weight 500.
    t.underline_css = r.underline_css;
    t.minimal = r.minimal;
    t.style_index = r.style_index;
    return t;
}

// Overloading on the row type lets both tables be handled by the same from_row call. The first
// nine arguments share one type, so two swapped colours would still compile.
Theme from_row(const ZuviRow& r) {
    return zuvi_theme(r.id, r.name, r.primary, r.light_bg, r.light_tag, r.dark_text, r.title_color, r.body_color,
                      r.rule_color, r.style_index, r.h1, r.h2, r.body);
}

}  // namespace

// Unlike the row helpers this is not local to the file, so other code can build a theme of the
// same family. Colours and sizes are taken as given, without any check of format or range.
Theme zuvi_theme(std::string_view id, std::string_view name, std::string_view primary, std::string_view light_bg,
                 std::string_view light_tag, std::string_view dark_text, std::string_view title_color,
                 std::string_view body_color, std::string_view rule_color, std::uint8_t style_index,
                 std::uint16_t h1_size, std::uint16_t h2_size, std::uint16_t body_size) {
    Theme t;
    t.id = id;
    t.name = name;
    t.primary = primary;
    t.light_bg = light_bg;
    t.light_tag = light_tag;
    t.dark_text = dark_text;
    t.title_color = title_color;
    t.h1_font_size = h1_size;
    t.h1_font_weight = 800;
    t.h2_font_size = h2_size;
    t.h2_font_weight = 760;
    // Fixed whatever the body size. With a body of 17, as in zuvi-white-porcelain, a subheading is
    // no larger than the text and stands out by its weight and left border.
    t.h3_font_size = 17;
    t.h3_font_weight = 720;
    t.body_font_size = body_size;
    t.list_font_size = body_size;
    // Wraps like the u16 it is; the built-in sizes are far from either end.
    t.quote_font_size = static_cast<std::uint16_t>(body_size + 2);
    // A body of 17 gives a list size of 17, a quote of 19 and a tip of 16. A body of 0 would wrap
    // to 65535 here.
    t.tip_font_size = static_cast<std::uint16_t>(body_size - 1);
    t.body_color = body_color;
    t.rule_color = rule_color;
    // Built in steps because rule_color is a view. For #D2D2D7 the result is border-bottom:2px
    // solid #D2D2D7;font-weight:700; and the renderer escapes it when it goes into a style
    // attribute.
    t.underline_css = "border-bottom:2px solid ";
    t.underline_css += rule_color;
    t.underline_css += ";font-weight:700;";
    // True for zuvi-ink-line, zuvi-plain-paper and zuvi-bamboo-slip. A new index that should be
    // minimal has to be added here, since rows have no column for it.
    t.minimal = style_index == 4 || style_index == 9 || style_index == 15;
    t.style_index = style_index;
    return t;
}

// The order is part of the result: plain themes first, then the imagery ones, each in table order.
std::vector<Theme> default_themes() {
    std::vector<Theme> out;
    out.reserve(PLAIN.size() + ZUVI.size());
    for (const auto& r : PLAIN) out.push_back(from_row(r));
    for (const auto& r : ZUVI) out.push_back(from_row(r));
    return out;
}

// Compares ids on the constant rows and builds a theme only for the match, so a lookup does not
// create all 22. The match is exact, including case, and an unknown id gives nullopt. Should both
// tables ever hold the same id, the plain row wins.
std::optional<Theme> get_theme(std::string_view id) {
    for (const auto& r : PLAIN)
        if (r.id == id) return from_row(r);
    for (const auto& r : ZUVI)
        if (r.id == id) return from_row(r);
    return std::nullopt;
}

}  // namespace quorvel::engine::theme
