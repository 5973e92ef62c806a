// Fuzz target: the page-message reader against nlohmann's parser as the oracle, after the one
// repair the reader makes on purpose (a lone UTF-16 surrogate escape reads as U+FFFD). The
// first byte picks whether the rest is the whole message or only its arguments. Also checks
// the surrogate repair on its own: its output has no lone surrogate left, and text without one
// comes back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "quorvel/engine/text.hpp"
#include "page_call/envelope.hpp"

namespace {

namespace shell = quorvel::shell;
using Json = quorvel::bridge::Json;

constexpr std::string_view SECRET = "k3y";

void require(bool ok) {
    if (!ok) std::abort();
}

// Same value, same number types (dump writes 1 and 1.0 differently).
bool same(const Json& a, const Json& b) { return a == b && a.dump() == b.dump(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool args_only = data[0] & 1;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string message =
        args_only ? R"({"s":"k3y","c":"cmd","a":)" + std::string(rest) + "}" : std::string(rest);

    const std::string repaired = shell::replace_lone_surrogates(message);
    require(shell::replace_lone_surrogates(repaired) == repaired);
    if (repaired.find("\\ufffd") == std::string::npos) require(repaired == message);

    const auto read = shell::read_page_message(message, SECRET);
    if (!read) require(read.error() == shell::REFUSED_TEXT || read.error() == "call without a command name");

    // A NUL is no JSON outside a string nor inside one; nlohmann would stop reading there.
    if (message.find('\0') != std::string::npos) {
        require(!read);
        return 0;
    }
    const Json oracle = Json::parse(repaired, nullptr, false);
    if (oracle.is_discarded()) {
        require(!read);
        return 0;
    }
    if (!quorvel::json::check_json_depth(repaired, 1 + shell::MAX_ARGS_DEPTH)) {
        // Too deep: left out while reading, so either the call is refused or it is marked.
        require(!read || read->too_deep);
        return 0;
    }
    const auto s = oracle.is_object() ? oracle.find("s") : oracle.end();
    if (!oracle.is_object() || s == oracle.end() || !s->is_string() || *s != SECRET) {
        require(!read && read.error() == shell::REFUSED_TEXT);
        return 0;
    }
    const auto c = oracle.find("c");
    if (c == oracle.end() || !c->is_string()) {
        require(!read && read.error() == "call without a command name");
        return 0;
    }
    require(read.has_value() && !read->too_deep);
    require(read->command == c->get<std::string>());
    const auto a = oracle.find("a");
    require(same(read->args, a == oracle.end() ? Json::object() : *a));
    return 0;
}
