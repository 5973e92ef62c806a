#pragma once
// Turns an image API's reply into a data URL: an inline picture as PNG, a linked picture
// fetched under the outbound rules.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "relay/http_client.hpp"
#include "relay/relay_config.hpp"

namespace quorvel::relay {

struct ImageReplyFailure {
    std::string text;
    bool deadline = false;  // the caller's overall deadline ran out while reading or downloading
};

struct ImageReplyContext {
    const RelayConfig* config = nullptr;
    // A link may point at the loopback host only when the request itself went there.
    bool allow_loopback_links = false;
    // The download may not run past this point.
    std::optional<Clock::time_point> deadline;
};

// `reply` is the API's exchange as read (head present); `label` names the model in messages.
std::expected<std::string, ImageReplyFailure> parse_image_response(std::string_view label, const WholeOutcome& reply,
                                                                   const ImageReplyContext& context);

// The media type a download's Content-Type gives its data URL.
std::string download_media_type(const std::optional<std::string_view>& content_type);

}  // namespace quorvel::relay
