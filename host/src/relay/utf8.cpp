/*
 * Each feed call decodes the held bytes plus the new piece up to any unfinished sequence, which
 * waits for the next call or finish.
 */
#include "relay/utf8.hpp"

namespace quorvel::relay {

std::string Utf8StreamDecoder::feed(std::string_view piece) {
    std::string joined;
    std::string_view input = piece;
    if (!pending_.empty()) {
        joined = pending_;
        joined.append(piece);
        input = joined;
    }
    // A piece ending in E4 BD holds both bytes; A0 next completes the character.
    const std::size_t held = engine::text::unfinished_tail(input);
    std::string out = engine::text::to_valid_utf8(input.substr(0, input.size() - held));
    pending_.assign(input.substr(input.size() - held));
    return out;
}

std::string Utf8StreamDecoder::finish() {
    std::string out = engine::text::to_valid_utf8(pending_);
    pending_.clear();
    return out;
}

}  // namespace quorvel::relay
