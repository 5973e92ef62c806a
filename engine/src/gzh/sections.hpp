#pragma once
// Section numbers, kickers and the contents list of an article's level-2 headings.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/markdown.hpp"

namespace quorvel::engine::gzh {

// The heading text with every ASCII space and ideographic space removed; numbers and kickers
// are chosen from it.
std::string plain_heading_text(std::string_view heading);
// The same written into `out`, in place of what it held.
void plain_heading_text_into(std::string& out, std::string_view heading);

// norm(fullwidth, text) appended to `out`.
void append_norm(std::string& out, bool fullwidth, std::string_view text);

// The English kicker word for a level-2 heading ("SECTION" when no word of the table matches).
std::string_view section_kicker(std::string_view plain);

// The section number of the next level-2 heading: empty when numbering is off, "∞" for a
// closing section (the counter stays), otherwise the raised counter, at least two digits.
std::string section_number(std::string_view plain, bool auto_number, std::size_t& counter);

// Texts of the level-2 headings, in document order, as parsed.
std::vector<std::string> collect_toc_headings(const markdown::Document& doc);

}  // namespace quorvel::engine::gzh
