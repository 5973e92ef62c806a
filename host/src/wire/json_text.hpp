#pragma once
// Turning JSON into text and back without ever throwing or overflowing the stack: invalid
// UTF-8 is replaced on output, and nesting deeper than MAX_JSON_DEPTH is refused before
// nlohmann's recursive parser and serialiser get to see it.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "wire/call.hpp"

namespace quorvel::bridge {

// Far beyond any record of ours or any service reply, far below what overflows a stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 512;

// Fails when arrays and objects in `text` nest deeper than `max_depth` (strings are skipped).
// Call it before parsing text that comes from outside the program.
std::expected<void, std::string> check_json_depth(std::string_view text,
                                                  std::size_t max_depth = MAX_JSON_DEPTH) noexcept;

// Compact JSON; invalid UTF-8 in strings becomes U+FFFD. Fails only on a value nested deeper
// than MAX_JSON_DEPTH or when memory runs out.
std::expected<std::string, std::string> dump_json(const OrderedJson& value) noexcept;
std::expected<std::string, std::string> dump_json(const Json& value) noexcept;

// One JSON string holding `text`, invalid UTF-8 replaced.
std::string dump_json_string(std::string_view text) noexcept;

// Short description of a value's JSON type for error texts: "null", "boolean `true`",
// "integer `5`", "floating point `16.5`", "string", "sequence", "map".
std::string describe_json(const Json& value);

}  // namespace quorvel::bridge
