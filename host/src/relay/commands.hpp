#pragma once
// The network commands. Each `run_*` decodes its arguments from the call, does its work
// under `config` and answers the call once; the program's table runs them with the production
// configuration.
#include "wire/call.hpp"
#include "wire/network.hpp"
#include "relay/relay_config.hpp"

namespace quorvel::relay {

void run_fetch_text(bridge::Call& call, const RelayConfig& config);
void run_llm_stream(bridge::Call& call, const RelayConfig& config);
void run_llm_call(bridge::Call& call, const RelayConfig& config);
void run_image_generate(bridge::Call& call, const RelayConfig& config);
void run_image_style_transfer(bridge::Call& call, const RelayConfig& config);
void run_weread_call(bridge::Call& call, bridge::CredentialStore* store, const RelayConfig& config,
                     std::string_view gateway_url);
void run_payment_create_order(bridge::Call& call, const RelayConfig& config);
void run_payment_get_order(bridge::Call& call, const RelayConfig& config);

}  // namespace quorvel::relay
