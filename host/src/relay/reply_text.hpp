#pragma once
// How replies are written into messages and how a reply body becomes text.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::relay {

// "404 Not Found"; a code without a registered reason phrase reads "599 <unknown status code>".
std::string status_text(long code);

// The charset parameter of a Content-Type value, when the value is a media type with one.
std::optional<std::string> content_type_charset(std::string_view content_type);

// A whole body as text: a byte-order mark decides (and is dropped), else the charset of the
// Content-Type by the WHATWG Encoding label table, else UTF-8. Undecodable bytes become U+FFFD.
std::string decode_reply_text(std::string_view body, std::optional<std::string_view> content_type);

}  // namespace quorvel::relay
