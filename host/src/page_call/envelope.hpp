#pragma once
// The wire between the top frame's start-up script and the host: what a page message
// holds, and the one string every call is answered with.
//
// The message is read by a reader of its own rather than by json::read_json_text: every call
// the page makes passes through it, its strings are taken as they stand unless they hold an
// escape, and only the args object is built as a value. A 1 MB message of plain text reads
// in about 0.3 ms this way and one of markup with escapes and Chinese in about 4 ms, against
// about 19-20 ms for the general reader.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "wire/call.hpp"

namespace quorvel::shell {

struct PageMessage {
    std::string command;
    bridge::Json args;
    // The call came from the page but its args nest deeper than MAX_ARGS_DEPTH; they were
    // dropped and the call is to be rejected.
    bool too_deep = false;
};

// How deep the page's arguments may nest (objects and arrays, the args object included): the
// JSON layer's one limit for values inside the program.
inline constexpr int MAX_ARGS_DEPTH = static_cast<int>(json::MAX_JSON_DEPTH);

// Reads {"s": secret, "c": command, "a": args}. Refuses anything without the run's secret.
std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view secret);

// {"ok":true,"value":<result>} or {"ok":false,"value":"<rejection text>"}.
std::string reply_envelope(const bridge::Reply& reply);

// The same envelope as its text before the value, the value and the text after it, so a
// large value goes out without being copied.
struct EnvelopeParts {
    std::string_view head;
    std::string value;
    std::string_view tail;
};
EnvelopeParts reply_envelope_parts(bridge::Reply reply);

// The JSON text with each \u escape of an unpaired UTF-16 surrogate replaced by \ufffd.
std::string replace_lone_surrogates(std::string_view json);

inline constexpr std::string_view REFUSED_TEXT = "call refused: not from the application page";

// Calls travel as POST requests to this path of the page's own origin; the reply is the
// envelope's bytes.
inline constexpr std::string_view CALL_PATH = "/__quorvel__/call";

// The largest call body the host reads; a longer one is refused before it is parsed.
inline constexpr std::size_t MAX_CALL_BYTES = std::size_t{256} << 20;

// A call the host answers with an HTTP error status and one text instead of running it.
struct Refusal {
    int status;
    std::string text;
};

// What the request line and headers of a call say before its body is read: only POST, and
// only from a document of the page's own origin. WebKit sends no Origin header for a
// same-origin request and "null" for a sandboxed frame's; the Referer names the sending
// document ("about:srcdoc" for a srcdoc frame), and the start-up script always sends it.
// The run's secret (in the key header, and again in the body) is the check that counts: these
// only turn strangers away early.
std::optional<Refusal> check_call_request(std::string_view method, std::optional<std::string_view> origin,
                                          std::optional<std::string_view> referer, std::string_view page_origin);

// The request header that carries the run's secret. It is checked before the body is read, so
// a page script without the secret never gets its body handed to WebKit's body reader (which
// crashes the program on a Blob body).
inline constexpr std::string_view CALL_KEY_HEADER = "X-Quorvel-Call";

// Refuses a call whose key header is missing or is not the run's secret.
std::optional<Refusal> check_call_key(std::optional<std::string_view> key, std::string_view secret);

// For a body of more than MAX_CALL_BYTES bytes.
Refusal oversize_refusal();

// The refusal of a body `read_page_message` did not accept.
Refusal message_refusal(std::string text);

}  // namespace quorvel::shell
