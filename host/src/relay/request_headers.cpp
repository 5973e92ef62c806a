/*
 * Checks and collects the headers of an outgoing request. HeaderList::set is the one way into the
 * list, so each stored entry has passed the name and value checks, and llm_headers builds its
 * result through it and stops at the first error.
 */
#include "relay/request_headers.hpp"

#include <algorithm>

#include "quorvel/engine/text.hpp"

namespace quorvel::relay {

namespace {

// One header map holds at most this many distinct names.
constexpr std::size_t MAX_HEADER_NAMES = 32768;

}  // namespace

bool is_header_name(std::string_view name) {
    // all_of is true for an empty range, so an empty name has to be refused separately.
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
        return std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    });
}

// An empty value passes, since a header may have no content.
bool is_header_value(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7F);
    });
}

std::string framing_header_text(std::string_view lower_name) { return "不允许设置请求头 " + std::string(lower_name); }

std::expected<void, std::string> HeaderList::set(std::string_view name, std::string_view value) {
    if (!is_header_name(name)) return std::unexpected(std::string(INVALID_HEADER_NAME));
    if (!is_header_value(value)) return std::unexpected(std::string(INVALID_HEADER_VALUE));
    // The framing check and the search for duplicates compare exactly, so both need the lower-case
    // key.
    std::string key = engine::text::ascii_lower(name);
    for (auto framing : FRAMING_HEADERS) {
        if (key == framing) return std::unexpected(framing_header_text(key));
    }
    for (auto& h : items_) {
        if (h.name == key) {
            // The new value takes the old one's place, so the header keeps its position in the
            // list.
            h.value = std::string(value);
            return {};
        }
    }
    // Checked after the search, so a full list still accepts new values for names it holds.
    if (items_.size() >= MAX_HEADER_NAMES) return std::unexpected(std::string(TOO_MANY_HEADERS));
    items_.push_back(Header{std::move(key), std::string(value)});
    return {};
}

// Extra headers are set last and can therefore replace the content type and the authorization.
std::expected<std::vector<Header>, std::string> llm_headers(
    const std::optional<std::string>& api_key,
    const std::optional<std::vector<std::pair<std::string, std::string>>>& extra) {
    HeaderList list;
    (void)list.set("content-type", "application/json");
    if (api_key) {
        if (auto r = list.set("authorization", "Bearer " + *api_key); !r) return std::unexpected(r.error());
    }
    if (extra) {
        for (const auto& [name, value] : *extra) {
            if (auto r = list.set(name, value); !r) return std::unexpected(r.error());
        }
    }
    return list.items();
}

}  // namespace quorvel::relay
