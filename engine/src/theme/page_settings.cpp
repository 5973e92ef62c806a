// Page font, background and padding of the article's outer wrapper, chosen by style_index.
// The values are returned raw; whoever puts them into markup escapes them like any other
// theme value (the background is light_bg, which an override may set).
#include "quorvel/engine/theme.hpp"

namespace quorvel::engine::theme {

std::string_view page_font(const Theme& t) {
    switch (t.style_index) {
        case 8:
        case 9:
        case 14:
        case 15: return "Georgia,'Songti SC','SimSun',serif";
        default: return "-apple-system,'PingFang SC','Microsoft YaHei',sans-serif";
    }
}

std::string_view page_background(const Theme& t) {
    if (t.style_index == 10) return t.light_bg;
    return "transparent";
}

std::string_view page_padding(const Theme& t) { return page_background(t) == "transparent" ? "0" : "24px 18px"; }

}  // namespace quorvel::engine::theme
