/*
 * Splits table rows at their bars into trimmed views and recognises separator rows; the overloads
 * on owned strings wrap these view versions.
 */
#include "markdown/blocks.hpp"
#include "markdown/views.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::markdown {

namespace detail {

void split_table_row_into(std::string_view line, std::vector<std::string_view>& cells) {
    // Whole runs of outer bars go, so "||a||b|" gives "a", "", "b"; an empty edge cell survives
    // only if it holds a space.
    std::string_view t = text::trim(line);
    while (t.starts_with('|')) t.remove_prefix(1);
    while (t.ends_with('|')) t.remove_suffix(1);

    for (;;) {
        const std::size_t bar = t.find('|');
        // Without a further bar, `npos` takes the rest, so even "||" yields one empty cell.
        cells.push_back(text::trim(t.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        t.remove_prefix(bar + 1);
    }
}

// An empty list also counts as a separator.
bool is_separator_row(std::span<const std::string_view> cells) {
    for (const std::string_view cell : cells)
        if (cell.find_first_not_of("-: ") != std::string_view::npos) return false;
    return true;
}

bool is_separator_row(const std::vector<std::string>& cells) {
    const std::vector<std::string_view> views(cells.begin(), cells.end());
    return is_separator_row(std::span<const std::string_view>(views));
}

}  // namespace detail

std::vector<std::string> split_table_row(std::string_view line) {
    std::vector<std::string_view> cells;
    detail::split_table_row_into(line, cells);
    // Copied, so the result may outlive `line`.
    return {cells.begin(), cells.end()};
}

}  // namespace quorvel::engine::markdown
