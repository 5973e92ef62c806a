#pragma once
// What llm_call and llm_stream share before anything is sent: their arguments read in the
// command table's order, the URL checked, the body re-written as JSON, the client pinned to
// the checked addresses and the headers built.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "wire/call.hpp"
#include "relay/http_client.hpp"
#include "relay/relay_config.hpp"

namespace quorvel::relay {

struct LlmRequest {
    ClientSettings client;
    HttpRequest request;
    std::optional<std::string> event_id;  // read only when asked for
};

std::expected<LlmRequest, std::string> prepare_llm_request(bridge::Call& call, const RelayConfig& config,
                                                           std::string_view command, bool reads_event_id,
                                                           Millis timeout);

}  // namespace quorvel::relay
