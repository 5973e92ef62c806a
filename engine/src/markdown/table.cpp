#include "markdown/blocks.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown {

std::vector<std::string> split_table_row(std::string_view line) {
    std::string_view t = text::trim(line);
    while (t.starts_with('|')) t.remove_prefix(1);
    while (t.ends_with('|')) t.remove_suffix(1);

    std::vector<std::string> cells;
    for (;;) {
        const std::size_t bar = t.find('|');
        cells.emplace_back(text::trim(t.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        t.remove_prefix(bar + 1);
    }
    return cells;
}

namespace detail {

bool is_separator_row(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells)
        if (cell.find_first_not_of("-: ") != std::string::npos) return false;
    return true;
}

}  // namespace detail

}  // namespace quorvel::engine::markdown
