#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_list_item(std::string_view line) {
    const std::string_view t = text::trim_start(line);
    if (t.starts_with("- ") || t.starts_with("* ") || t.starts_with("+ ")) return true;
    // Only one-digit numbers open an ordered item: "10. x" stays text.
    return t.size() >= 3 && is_ascii_digit(t[0]) && t[1] == '.' && t[2] == ' ';
}

}  // namespace quorvel::engine::markdown
