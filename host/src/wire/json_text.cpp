/*
 * Guards JSON work against deep nesting at both ends: check_json_depth scans raw text ahead of
 * parsing, and deeper_than measures a built value ahead of dump. Both count the outermost array or
 * object as depth 1. The noexcept functions report trouble as error text or a fallback string, not
 * as an exception; describe_json has no such guard and may throw when memory runs out.
 */
#include "wire/json_text.hpp"

#include <exception>
#include <vector>

namespace quorvel::bridge {

namespace {

// With nlohmann's default strict handler, dump throws on invalid UTF-8.
constexpr auto REPLACE = nlohmann::json::error_handler_t::replace;

std::string too_deep_text() {
    return "JSON 嵌套过深（超过 " + std::to_string(MAX_JSON_DEPTH) + " 层）";
}

// Iterative, so that measuring a deep value cannot itself overflow the stack.
template <class J>
bool deeper_than(const J& root, std::size_t max_depth) {
    struct Frame {
        const J* value;
        std::size_t depth;
    };
    std::vector<Frame> stack{{&root, 1}};
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        // Scalars add no level: with a limit of 2, [[1]] passes and [[[]]] is refused.
        if (!f.value->is_structured()) continue;
        if (f.depth > max_depth) return true;
        for (const auto& child : *f.value) stack.push_back({&child, f.depth + 1});
    }
    return false;
}

template <class J>
std::expected<std::string, std::string> dump_any(const J& value) noexcept {
    try {
        if (deeper_than(value, MAX_JSON_DEPTH)) return std::unexpected(too_deep_text());
        return value.dump(-1, ' ', false, REPLACE);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("内部错误：") + e.what());
    } catch (...) {
        return std::unexpected(std::string("内部错误"));
    }
}

}  // namespace

std::expected<void, std::string> check_json_depth(std::string_view text, std::size_t max_depth) noexcept {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            // A backslash shields just the next character, so in "a\"[" the inner quote does not
            // end the string and the bracket is not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > max_depth) {
                    try {
                        return std::unexpected(too_deep_text());
                    } catch (...) {
                        // Even the message could not be allocated; the result is still a failure,
                        // so callers must test the result and not the text.
                        return std::unexpected(std::string());
                    }
                }
                break;
            case ']':
            case '}':
                // A stray closer must not wrap the unsigned count; malformed text is left for the
                // parser to report.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return {};
}

std::expected<std::string, std::string> dump_json(const OrderedJson& value) noexcept { return dump_any(value); }
std::expected<std::string, std::string> dump_json(const Json& value) noexcept { return dump_any(value); }

std::string dump_json_string(std::string_view text) noexcept {
    try {
        // Parentheses matter: braces could build a one-element array around the string.
        return Json(std::string(text)).dump(-1, ' ', false, REPLACE);
    } catch (...) {
        return "\"内部错误\"";
    }
}

std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        // Binary and discarded values end up here.
        default: return "unsupported value";
    }
}

}  // namespace quorvel::bridge
