#pragma once
// A failed exchange, in the HTTP client's own words and with its underlying causes.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::relay {

inline constexpr std::string_view BUILDER_ERROR = "builder error";
inline constexpr std::string_view BODY_ERROR = "error decoding response body";

struct TransportError {
    enum class Stage { Build, Send, Body };
    Stage stage = Stage::Send;
    bool timeout = false;
    bool connect = false;
    // The time-out that struck was the caller's overall deadline, not the client's own.
    bool deadline = false;
    // The reply's head had a line longer than the client reads.
    bool header_too_large = false;
    std::string text;                 // "builder error", "error sending request for url (...)", ...
    std::vector<std::string> causes;  // nearest first
};

// "error sending request for url (URL)".
std::string send_error_text(std::string_view url);

// Kind word, ": ", then the error's text and each cause not already named, joined by " -> ".
std::string describe_request_error(const TransportError& error);

}  // namespace quorvel::relay
