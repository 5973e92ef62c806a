#pragma once
// Request headers as the relay sets them: names in lower case, a later setting of a name
// replacing the earlier one, and nothing that could split or reframe the request.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relay/http_client.hpp"

namespace quorvel::relay {

inline constexpr std::string_view INVALID_HEADER_NAME = "invalid HTTP header name";
inline constexpr std::string_view INVALID_HEADER_VALUE = "failed to parse header value";
inline constexpr std::string_view TOO_MANY_HEADERS = "请求头数量过多";
// Names whose values decide how the request is framed on the wire; the client sets them.
inline constexpr std::string_view FRAMING_HEADERS[] = {"host", "content-length", "transfer-encoding", "connection",
                                                       "expect"};

// A token of RFC 9110: one or more of the letters, digits and !#$%&'*+-.^_`|~.
bool is_header_name(std::string_view name);
// Tab, visible ASCII, space and bytes from 0x80: no control byte, no CR, LF, NUL or DEL.
bool is_header_value(std::string_view value);

// "不允许设置请求头 content-length".
std::string framing_header_text(std::string_view lower_name);

class HeaderList {
public:
    // Replaces any header of the same name (letter case ignored).
    std::expected<void, std::string> set(std::string_view name, std::string_view value);
    const std::vector<Header>& items() const { return items_; }

private:
    std::vector<Header> items_;
};

// The headers of the language-model relays: content-type, the bearer key when given
// (also when empty), then each extra header.
std::expected<std::vector<Header>, std::string> llm_headers(
    const std::optional<std::string>& api_key,
    const std::optional<std::vector<std::pair<std::string, std::string>>>& extra);

}  // namespace quorvel::relay
