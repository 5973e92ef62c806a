#pragma once
// The relay's time limits, resolver and fixed addresses. The program runs with
// `production_config()`; tests shrink the times, resolve names themselves, point the gateway at
// a local server and guard every socket.
#include <array>
#include <cstddef>
#include <string>

#include "relay/client_settings.hpp"
#include "relay/resolve.hpp"

namespace quorvel::relay {

// The reading service's agent gateway.
inline constexpr std::string_view WEREAD_GATEWAY_URL = "https://i.weread.qq.com/api/agent/gateway";

struct RelayConfig {
    Resolver resolver;
    SocketGuard guard;
    EnvLookup env;  // proxy variables; the process environment when empty
    std::size_t max_body_bytes = 64u << 20;

    Millis fetch_text_timeout{30'000};
    Millis llm_stream_timeout{300'000};
    Millis llm_call_timeout{120'000};
    Millis image_connect_timeout{15'000};
    Millis image_attempt_timeout{110'000};
    Millis image_overall_limit{120'000};
    std::array<Millis, 2> image_retry_pauses{Millis{2'000}, Millis{4'000}};
    Millis restyle_timeout{300'000};
    Millis weread_connect_timeout{15'000};
    Millis weread_timeout{45'000};
    Millis payment_connect_timeout{15'000};
    Millis payment_timeout{30'000};

    // A command's client settings: its own limits (none by default) with the guard, the proxy
    // variables and the body cap every command shares.
    ClientSettings base_settings(ClientSettings limits = {}) const;
};

const RelayConfig& production_config();

}  // namespace quorvel::relay
