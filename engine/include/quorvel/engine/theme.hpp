#pragma once
// The theme record, the 22 built-in themes and the block renderers (methods of Theme).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/theme_look.hpp"

namespace quorvel::engine::theme {

// The look (theme_look.hpp) and what names the theme: its id, its display name and which
// of the built-in layouts its blocks use.
struct Theme : ThemeLook {
    std::string id;
    std::string name;
    std::uint8_t style_index = 0;

    bool operator==(const Theme&) const = default;

    // Headings, paragraphs and inline runs.
    std::string render_title(std::string_view title) const;
    std::string render_heading(std::string_view number, std::string_view kicker, std::string_view text) const;
    std::string render_subheading(std::string_view text) const;
    std::string render_paragraph(const std::vector<markdown::Inline>& runs,
                                 const std::vector<std::string>& keywords) const;
    // One Text run with every occurrence of a keyword (two characters or more, longest
    // first) in the underline style.
    std::string text_with_keywords(std::string_view text, const std::vector<std::string>& keywords) const;

    // Box, list, table, code, image, contents and sign-off blocks. Intro, quote, list items and
    // table cells read their texts' inline marks; the run forms take texts already split.
    std::string render_intro(std::string_view text) const;
    std::string render_intro(const std::vector<markdown::Inline>& runs) const;
    std::string render_quote(std::string_view text) const;
    std::string render_quote(const std::vector<markdown::Inline>& runs) const;
    std::string render_list(bool ordered, const std::vector<std::string>& items) const;
    std::string render_table(const std::vector<std::string>& header,
                             const std::vector<std::vector<std::string>>& rows) const;
    std::string render_code(std::string_view lang, std::string_view code) const;
    std::string render_image(std::string_view alt, std::string_view url, bool gif) const;
    std::string render_toc(const std::vector<std::string>& headings) const;
    std::string render_signoff(std::string_view author, std::string_view bio) const;
};

// The 22 built-in themes in list order, freshly built on every call.
std::vector<Theme> default_themes();
// Copy of the built-in theme whose id equals `id` byte for byte.
std::optional<Theme> get_theme(std::string_view id);
Theme zuvi_theme(std::string_view id, std::string_view name, std::string_view primary, std::string_view light_bg,
                 std::string_view light_tag, std::string_view dark_text, std::string_view title_color,
                 std::string_view body_color, std::string_view rule_color, std::uint8_t style_index,
                 std::uint16_t h1_size, std::uint16_t h2_size, std::uint16_t body_size);

// Replaces exactly the double quote, ampersand, less-than and greater-than signs.
std::string escape_html(std::string_view s);

// Page settings for the article's outer wrapper.
std::string_view page_font(const Theme& t);
std::string_view page_background(const Theme& t);
std::string_view page_padding(const Theme& t);

}  // namespace quorvel::engine::theme
