#pragma once
// The relay's text pieces over the engine's UTF-8 layer. Invalid bytes become U+FFFD, one per
// maximal ill-formed subpart, the way browsers count them (engine::text::to_valid_utf8).
#include "quorvel/engine/text.hpp"
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::relay {

// Decodes a byte stream delivered in pieces. An incomplete sequence at the end of a piece is
// held back and completed by the next piece, so a character split between two network frames
// arrives whole; bytes that can never form a character are still replaced.
class Utf8StreamDecoder {
public:
    std::string feed(std::string_view piece);
    // Whatever is still held back, replaced (the stream ended inside a character).
    std::string finish();

private:
    std::string pending_;
};

// The first `count` Unicode scalar values of valid UTF-8 text (all of it when shorter).
inline std::string_view first_chars(std::string_view text, std::size_t count) {
    return text.substr(0, engine::text::char_offset(text, count));
}

// Appends the UTF-8 form of a scalar value.
using engine::text::append_utf8;

// True when the text has no character other than Unicode White_Space (empty included).
inline bool is_blank(std::string_view text) noexcept { return engine::text::trim_start(text).empty(); }

}  // namespace quorvel::relay
