// Fuzz target: the article pipeline takes any bytes as Markdown, with options taken from the
// first two bytes, and must answer with a well-formed report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"
#include "quorvel/engine/theme.hpp"

namespace gzh = quorvel::engine::gzh;
namespace text = quorvel::engine::text;
namespace th = quorvel::engine::theme;

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

// The first n characters, cut on a character boundary so that valid text stays valid.
std::string first_chars(std::string_view s, std::size_t n) { return std::string(s.substr(0, text::char_offset(s, n))); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned char pick = size > 0 ? static_cast<unsigned char>(input[0]) : 0;
    const unsigned char flags = size > 1 ? static_cast<unsigned char>(input[1]) : 0;
    const std::string_view markdown = input.substr(size > 1 ? 2 : size);

    const auto themes = th::default_themes();
    gzh::GzhOptions o;
    o.theme_id = pick % (themes.size() + 1) < themes.size() ? themes[pick % (themes.size() + 1)].id : "no-such-theme";
    o.auto_number = flags & 1;
    o.toc = flags & 2;
    o.fullwidth_punct = flags & 4;
    o.keyword_mode = static_cast<gzh::KeywordMode>((flags >> 3) % 3);
    o.ai_keywords = {"效率", "AI", first_chars(markdown, 8)};
    o.author = (flags & 32) ? first_chars(markdown, 5) : "";
    o.bio = (flags & 64) ? "写作者" : "";
    if (flags & 128) {
        // Typed override values go into style attributes.
        gzh::ThemeOverride ov;
        ov.primary = first_chars(markdown, 12);
        ov.light_bg = "\"><b>";
        ov.underline_css =
            first_chars(markdown.substr(text::char_offset(markdown, text::char_count(markdown) / 2)), 16);
        ov.h2_font_size = static_cast<std::uint16_t>(size);
        o.theme_override = ov;
    }

    const auto r = gzh::render(markdown, o);
    require(r.has_value());
    require(r->html.starts_with("<section style=\"font-family:"));
    require(r->html.ends_with("</section>"));
    require(r->leaf_count >= 4);  // the sign-off
    require(r->warnings.size() <= 2);
    if (text::is_valid_utf8(markdown)) {
        require(text::is_valid_utf8(r->html));
        for (const auto& w : r->warnings) require(text::is_valid_utf8(w));
        require(text::is_valid_utf8(gzh::wrap_preview(r->html, markdown)));
    }
    return 0;
}
