// Fuzz target: the JSON layer's reader against nlohmann's own parser as the oracle. Both take
// the same values from the same text; the reader differs only where it means to (invalid
// UTF-8 read as U+FFFD, a NUL read as a byte and not as the end, a byte-order mark refused,
// at most 127 levels), and its faults always read "{description} at line L column C" with a
// place inside the text. What it accepts also survives both writers unchanged.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "quorvel/engine/text.hpp"

namespace {

namespace json = quorvel::json;
namespace text = quorvel::engine::text;
using json::Json;

void require(bool ok) {
    if (!ok) std::abort();
}

// The reader reads "-0" as the float -0.0 where nlohmann keeps the integer 0; otherwise the
// two values have the same types throughout.
bool same(const Json& ours, const Json& theirs) {
    if (ours.type() != theirs.type()) {
        return ours.is_number_float() && theirs.is_number_integer() && ours.get<double>() == 0 &&
               theirs.get<std::int64_t>() == 0;
    }
    if (ours.is_array()) {
        if (ours.size() != theirs.size()) return false;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (!same(ours[i], theirs[i])) return false;
        }
        return true;
    }
    if (ours.is_object()) {
        if (ours.size() != theirs.size()) return false;
        for (const auto& [key, value] : ours.items()) {
            const auto other = theirs.find(key);
            if (other == theirs.end() || !same(value, *other)) return false;
        }
        return true;
    }
    return ours == theirs;
}

// "{description} at line L column C", L and C naming a place in the text (C may be one past
// the line's last byte, where the text ran out).
void check_fault(std::string_view input, const std::string& fault) {
    const std::size_t at = fault.rfind(" at line ");
    require(at != std::string::npos && at > 0);
    const std::size_t col = fault.find(" column ", at + 9);
    require(col != std::string::npos);
    const std::string line_text = fault.substr(at + 9, col - at - 9);
    const std::string column_text = fault.substr(col + 8);
    require(!line_text.empty() && !column_text.empty() && line_text.size() < 12 && column_text.size() < 12);
    for (char c : line_text + column_text) require(c >= '0' && c <= '9');
    const std::size_t line = std::stoul(line_text), column = std::stoul(column_text);
    std::size_t start = 0;
    for (std::size_t n = 1; n < line; ++n) {
        start = input.find('\n', start);
        require(start != std::string_view::npos);  // no line past the last
        ++start;
    }
    const std::size_t end = std::min(input.find('\n', start), input.size());
    require(start + column <= end);
    require(text::is_valid_utf8(fault));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto ours = json::read_json_text(input);
    if (!ours) check_fault(input, ours.error());

    // A NUL is no JSON outside a string nor inside one; nlohmann would stop reading there.
    if (input.find('\0') != std::string_view::npos) {
        require(!ours);
        return 0;
    }
    const std::string valid = text::to_valid_utf8(input);
    const Json theirs = Json::parse(valid, nullptr, false);
    if (theirs.is_discarded() || input.starts_with("\xEF\xBB\xBF")) {
        require(!ours);
        return 0;
    }
    // Counted on the text: the input may nest far deeper than a recursive walk should go.
    if (!json::check_json_depth(valid, 127)) {
        require(!ours && ours.error().starts_with("recursion limit exceeded at line "));
        return 0;
    }
    require(ours.has_value());
    require(same(*ours, theirs));

    // Both writers give text the reader takes back as the same value.
    const std::string request = json::write_json(*ours);
    const auto reread = json::read_json_text(request);
    require(reread && *reread == *ours);
    const auto reply = json::dump_json(*ours);
    require(reply.has_value());
    const auto reread_reply = json::read_json_text(*reply);
    require(reread_reply && *reread_reply == *ours);
    return 0;
}
