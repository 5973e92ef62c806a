/*
 * Cuts a text to a number of characters and lines in one pass over its UTF-8 bytes, returning it
 * whole when both limits hold.
 */
#include "shell/message_text.hpp"

namespace quorvel::shell {

std::string readable_message(std::string_view text, std::size_t max_chars, std::size_t max_lines) {
    std::size_t chars = 0;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        // Tested only at a character's first byte, so the cut never splits one: with max_chars 3,
        // "abcd" becomes "abc…".
        if (chars == max_chars || (c == '\n' && lines == max_lines)) {
            std::string_view kept = text.substr(0, i);
            while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' ')) {
                kept.remove_suffix(1);
            }
            return std::string(kept) + "…";
        }
        ++chars;
        if (c == '\n') ++lines;
    }
    return std::string(text);
}

}  // namespace quorvel::shell
