/*
 * Overlays the shared guard, proxy lookup and body cap on a command's own limits, and builds the
 * one production configuration on first use.
 */
#include "relay/relay_config.hpp"

namespace quorvel::relay {

ClientSettings RelayConfig::base_settings(ClientSettings limits) const {
    ClientSettings s = std::move(limits);
    s.guard = guard;
    s.env = env;
    s.max_body_bytes = max_body_bytes;
    return s;
}

const RelayConfig& production_config() {
    static const RelayConfig config = [] {
        RelayConfig c;
        c.resolver = system_resolver();
        return c;
    }();
    return config;
}

}  // namespace quorvel::relay
