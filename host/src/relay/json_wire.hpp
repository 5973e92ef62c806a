#pragma once
// The JSON form of the relay's request bodies and the reader for the JSON texts it handles
// (request bodies from the page, service replies). Objects come out with their members in
// ascending byte order of their keys; a key repeated in parsed text keeps its last value.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel::relay {

using Json = nlohmann::json;

// Exactly one JSON value with optional white space around it. Nesting is limited to 127
// levels. A fault reads "{description} at line {line} column {column}", for example
// "EOF while parsing a value at line 1 column 0" or "trailing characters at line 1 column 4".
std::expected<Json, std::string> read_json_text(std::string_view text);

// Compact UTF-8 JSON: integers as they are, every other number in its shortest round-trip
// decimal form (100.0, -0.0, 1e100), only the escapes JSON requires. Invalid UTF-8 in a
// string is replaced.
std::string write_json(const Json& value);

}  // namespace quorvel::relay
