#pragma once
// The wire between the top frame's start-up script and the host: what a page message
// holds, and the one string every call is answered with.
#include <expected>
#include <string>
#include <string_view>

#include "wire/call.hpp"

namespace quorvel::shell {

struct PageMessage {
    std::string command;
    bridge::Json args;
    // The call came from the page but its args nest deeper than MAX_ARGS_DEPTH; they were
    // dropped and the call is to be rejected.
    bool too_deep = false;
};

// How deep the page's arguments may nest (objects and arrays, the args object included).
inline constexpr int MAX_ARGS_DEPTH = 512;

// Reads {"s": secret, "c": command, "a": args}. Refuses anything without the run's secret.
std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view secret);

// {"ok":true,"value":<result>} or {"ok":false,"value":"<rejection text>"}.
std::string reply_envelope(const bridge::Reply& reply);

// The JSON text with each \u escape of an unpaired UTF-16 surrogate replaced by \ufffd.
std::string replace_lone_surrogates(std::string_view json);

inline constexpr std::string_view REFUSED_TEXT = "call refused: not from the application page";

}  // namespace quorvel::shell
