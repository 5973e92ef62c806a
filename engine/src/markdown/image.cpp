#include "markdown/blocks.hpp"
#include "markdown/views.hpp"

#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown::detail {

// Read as if lower-cased, without a lowered copy: only ASCII letters change under it, and
// none of the signs looked for is one.
bool is_gif_url(std::string_view u) {
    // "x.gif?v=1" and "x.gif#top" name a GIF too: the file name ends before the query.
    const std::string_view name = u.substr(0, u.find_first_of("?#"));
    constexpr std::string_view gif = ".gif";
    if (name.size() >= gif.size() && text::equals_ascii_lowered(name.substr(name.size() - gif.size()), gif))
        return true;
    // Local pictures arrive inlined as "data:image/gif;base64,...", which has no file name.
    constexpr std::string_view scheme = "data:";
    if (u.size() < scheme.size() || !text::equals_ascii_lowered(u.substr(0, scheme.size()), scheme)) return false;
    const std::string_view rest = u.substr(scheme.size());
    const std::size_t end = rest.find_first_of(";,");
    return end != std::string_view::npos && text::equals_ascii_lowered(rest.substr(0, end), "image/gif");
}

// The address without an optional title written after it: `x.png "title"` or `x.png 'title'`.
// The title begins at the first quote that follows white space, and runs to that same quote
// at the very end; a quote anywhere else, or a title not closed at the end, is address.
std::string_view without_title(std::string_view url) {
    const std::string_view t = text::trim_end(url);
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] != ' ' && t[i] != '\t') {
            ++i;
            continue;
        }
        std::size_t q = i;
        while (q < t.size() && (t[q] == ' ' || t[q] == '\t')) ++q;
        if (q + 1 < t.size() && (t[q] == '"' || t[q] == '\'') && t.back() == t[q])
            return text::trim_end(t.substr(0, i));
        i = q;
    }
    return url;
}

std::optional<DocView::Image> parse_image_view(std::string_view line) {
    const std::size_t close = line.find("](", 2);
    if (close == std::string_view::npos) return std::nullopt;
    DocView::Image image;
    image.alt = line.substr(2, close - 2);
    std::string_view url = line.substr(close + 2);
    while (url.ends_with(')')) url.remove_suffix(1);
    url = without_title(url);
    image.url = url;
    image.gif = is_gif_url(url);
    return image;
}

std::optional<Block::Image> parse_image_line(std::string_view line) {
    const auto image = parse_image_view(line);
    if (!image) return std::nullopt;
    return Block::Image{std::string(image->alt), std::string(image->url), image->gif};
}

}  // namespace quorvel::engine::markdown::detail
