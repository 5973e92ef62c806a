#pragma once
// The host's JSON layer, over nlohmann::json, for the bridge and the relay alike. The page's
// call envelope alone has a reader of its own (page_call/envelope.hpp), for its speed.
//
// Two text forms leave the program. Replies to the page are nlohmann's compact dump, members
// in the order the record declares them. Request bodies for remote services are the compact
// form `write_json` writes: members in ascending byte order of their keys, and numbers in
// the form services have always been sent. Invalid UTF-8 in a string becomes U+FFFD in both.
//
// Text from outside (page request bodies, service replies) is read by `read_json_text`,
// whose faults name the place: "{description} at line {line} column {column}".
#include <cstddef>
#include <exception>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// How deep arrays and objects may nest in a value the program writes (`dump_json`), checks
// (`check_json_depth`) or takes from the page (the call envelope's args). Far beyond any
// record of ours or any service reply, far below what overflows a stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 512;

// How deep `read_json_text` reads: lower than MAX_JSON_DEPTH because its fault for deeper
// text, "recursion limit exceeded at line 1 column 128", is what the page is shown for a
// request body nested too deep, and has always come at the 128th level.
inline constexpr std::size_t MAX_READ_LEVELS = 127;

// Exactly one JSON value with optional white space around it, nested at most MAX_READ_LEVELS.
// Objects keep the last value of a repeated key; invalid UTF-8 in a string becomes U+FFFD.
// A fault reads for example "EOF while parsing a value at line 1 column 0" or "trailing
// characters at line 1 column 4".
std::expected<Json, std::string> read_json_text(std::string_view text);

// Fails when arrays and objects in `text` nest deeper than `max_depth` (strings are skipped).
// Call it before handing text from outside the program to nlohmann's own parser.
std::expected<void, std::string> check_json_depth(std::string_view text,
                                                  std::size_t max_depth = MAX_JSON_DEPTH) noexcept;

// nlohmann's text for one of its exceptions, without its "[json.exception.…] " prefix.
std::string parse_error_text(const std::exception& e);

// The request body form: compact; integers as they are, every other number in its shortest
// round-trip decimal form (100.0, -0.0, 1e100, 1.5e-7); only the escapes JSON requires.
std::string write_json(const Json& value);

// The page reply form (nlohmann's compact dump). Fails only on a value nested deeper than
// MAX_JSON_DEPTH or when memory runs out.
std::expected<std::string, std::string> dump_json(const OrderedJson& value) noexcept;
std::expected<std::string, std::string> dump_json(const Json& value) noexcept;

// One JSON string holding `text`.
std::string dump_json_string(std::string_view text) noexcept;

// Short description of a value's JSON type for error texts: "null", "boolean `true`",
// "integer `5`", "floating point `16.5`", "string", "sequence", "map".
std::string describe_json(const Json& value);

}  // namespace quorvel::json
