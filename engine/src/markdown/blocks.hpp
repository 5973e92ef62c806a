#pragma once
// Line-level helpers of the Markdown reader, shared by its source files and tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/markdown.hpp"

namespace quorvel::engine::markdown::detail {

// A table row whose every cell holds only "-", ":" and spaces (empty cells included).
bool is_separator_row(const std::vector<std::string>& cells);

// Reads a trimmed line that begins with "![". Nothing when it has no "](".
std::optional<Block::Image> parse_image_line(std::string_view line);

// A ".gif" file name (any letter case), or a data URL of media type image/gif.
bool is_gif_url(std::string_view url);

}  // namespace quorvel::engine::markdown::detail
