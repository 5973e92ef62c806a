#include "markdown/blocks.hpp"

#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown::detail {

bool is_gif_url(std::string_view url) {
    const std::string lower = text::ascii_lower(url);
    const std::string_view u = lower;
    if (u.ends_with(".gif")) return true;
    // Local pictures arrive inlined as "data:image/gif;base64,...", which has no file name.
    constexpr std::string_view scheme = "data:";
    if (!u.starts_with(scheme)) return false;
    const std::string_view rest = u.substr(scheme.size());
    const std::size_t end = rest.find_first_of(";,");
    return end != std::string_view::npos && rest.substr(0, end) == "image/gif";
}

std::optional<Block::Image> parse_image_line(std::string_view line) {
    const std::size_t close = line.find("](", 2);
    if (close == std::string_view::npos) return std::nullopt;
    Block::Image image;
    image.alt = std::string(line.substr(2, close - 2));
    std::string_view url = line.substr(close + 2);
    while (url.ends_with(')')) url.remove_suffix(1);
    image.url = std::string(url);
    image.gif = is_gif_url(url);
    return image;
}

}  // namespace quorvel::engine::markdown::detail
