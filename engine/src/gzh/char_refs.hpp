#pragma once
// Character references in article text, read as the characters they stand for.
#include <string>
#include <string_view>

namespace quorvel::engine::gzh {

// Appends `s` with every character reference it recognises replaced by its character:
// decimal and hexadecimal references ("&#12290;", "&#x3002;") and the named ones that escaping
// and common editors write ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and the
// typographic quotes, dashes and ellipsis). Anything else, an unknown name or a reference
// without its ";", stays as written. References are not decoded twice: "&amp;lt;" gives "&lt;".
void append_decoded(std::string& out, std::string_view s);

}  // namespace quorvel::engine::gzh
