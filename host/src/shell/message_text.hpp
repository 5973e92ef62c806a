#pragma once
// What a message box shows of a page's text: as much as a person reads in one box, the rest
// left out behind an ellipsis, so that a huge text cannot hold the window's layout for long.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::shell {

inline constexpr std::size_t MESSAGE_MAX_CHARS = 2000;
inline constexpr std::size_t MESSAGE_MAX_LINES = 40;

// `text` is valid UTF-8; the result is `text` itself when it fits both limits.
std::string readable_message(std::string_view text, std::size_t max_chars = MESSAGE_MAX_CHARS,
                             std::size_t max_lines = MESSAGE_MAX_LINES);

}  // namespace quorvel::shell
