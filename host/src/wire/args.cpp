/*
 * Turns single entries of a call's argument object into typed C++ values, or into a ready error
 * text. Each reader looks its key up through find_arg, decides what absence and null mean for it,
 * checks the JSON type where it needs one and only then extracts the value. The two map readers
 * share to_text_map, and read_text is a copying wrapper over read_text_view, so their checks
 * cannot drift apart. Nothing is kept between calls.
 */
#include "wire/args.hpp"

#include "json/json.hpp"
#include "wire/texts.hpp"

namespace quorvel::bridge {

namespace {

constexpr std::string_view MISSING = "missing required key";

std::string wrong_type(const Json& value, std::string_view expected) {
    return "invalid type: " + json::describe_json(value) + ", expected " + std::string(expected);
}

// All or nothing: the first value that is not a string discards the pairs gathered so far. For
// {"a":"x","b":1} the text names the argument key and then field `b`.
std::expected<TextMap, std::string> to_text_map(const Json& value, std::string_view key, std::string_view command) {
    if (!value.is_object()) return std::unexpected(invalid_args_text(key, command, wrong_type(value, "a map")));
    TextMap out;
    out.reserve(value.size());
    // Json keeps object members sorted by key, so the pairs come out in that order and not as the
    // page wrote them.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it->is_string()) {
            return std::unexpected(
                invalid_args_text(key, command, "field `" + it.key() + "`: " + wrong_type(*it, "a string")));
        }
        out.emplace_back(it.key(), it->get<std::string>());
    }
    return out;
}

}  // namespace

const Json* find_arg(const Json& args, std::string_view key) noexcept {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

std::expected<std::string, std::string> read_text(const Json& args, std::string_view key, std::string_view command) {
    auto text = read_text_view(args, key, command);
    if (!text) return std::unexpected(std::move(text.error()));
    return std::string(*text);
}

std::expected<std::string_view, std::string> read_text_view(const Json& args, std::string_view key,
                                                            std::string_view command) {
    const Json* v = find_arg(args, key);
    if (!v) return std::unexpected(invalid_args_text(key, command, MISSING));
    if (!v->is_string()) return std::unexpected(invalid_args_text(key, command, wrong_type(*v, "a string")));
    // get_ref hands out the string stored inside args; get would return a temporary and leave the
    // view dangling.
    return std::string_view(v->get_ref<const std::string&>());
}

std::expected<std::optional<std::string>, std::string> read_optional_text(const Json& args, std::string_view key,
                                                                          std::string_view command) {
    const Json* v = find_arg(args, key);
    // An empty string is not none: it passes on and comes back as a present value.
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return std::unexpected(invalid_args_text(key, command, wrong_type(*v, "a string")));
    return std::optional<std::string>{v->get<std::string>()};
}

std::expected<TextMap, std::string> read_text_object(const Json& args, std::string_view key, std::string_view command) {
    const Json* v = find_arg(args, key);
    // Null is not absence here: it reaches to_text_map and fails as a wrong type.
    if (!v) return std::unexpected(invalid_args_text(key, command, MISSING));
    return to_text_map(*v, key, command);
}

std::expected<std::optional<TextMap>, std::string> read_optional_text_object(const Json& args, std::string_view key,
                                                                             std::string_view command) {
    const Json* v = find_arg(args, key);
    if (!v || v->is_null()) return std::optional<TextMap>{};
    auto map = to_text_map(*v, key, command);
    if (!map) return std::unexpected(std::move(map.error()));
    return std::optional<TextMap>{std::move(*map)};
}

std::expected<Json, std::string> read_json(const Json& args, std::string_view key, std::string_view command) {
    const Json* v = find_arg(args, key);
    if (!v) return std::unexpected(invalid_args_text(key, command, MISSING));
    return *v;
}

}  // namespace quorvel::bridge
