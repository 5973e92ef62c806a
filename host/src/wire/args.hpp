#pragma once
// Reading a command's arguments by key from the call's argument object. Every failure is the
// bridge's invalid-arguments text, naming the key and the command. Keys a command does not
// read are ignored; an argument object that is not an object has no keys at all.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wire/call.hpp"

namespace quorvel::bridge {

// Header-style pairs in the object's key order.
using TextMap = std::vector<std::pair<std::string, std::string>>;

// A required JSON string.
std::expected<std::string, std::string> read_text(const Json& args, std::string_view key, std::string_view command);

// The same, as a view into `args` (valid while `args` is): a long text is not copied.
std::expected<std::string_view, std::string> read_text_view(const Json& args, std::string_view key,
                                                            std::string_view command);

// A JSON string, or none when the key is absent or null.
std::expected<std::optional<std::string>, std::string> read_optional_text(const Json& args, std::string_view key,
                                                                          std::string_view command);

// A required JSON object whose every value is a string.
std::expected<TextMap, std::string> read_text_object(const Json& args, std::string_view key, std::string_view command);

// Such an object, or none when the key is absent or null.
std::expected<std::optional<TextMap>, std::string> read_optional_text_object(const Json& args, std::string_view key,
                                                                             std::string_view command);

// Any JSON value (null included); only an absent key fails.
std::expected<Json, std::string> read_json(const Json& args, std::string_view key, std::string_view command);

// The value under `key`, or nullptr when absent (or when `args` is not an object).
const Json* find_arg(const Json& args, std::string_view key) noexcept;

}  // namespace quorvel::bridge
