/*
 * Gives each network command an adapter of one common signature and lists them, with their names,
 * in a constant table handed out as a span. The adapters pass the call on with the shared
 * production configuration; only `weread_call_body` also draws on the services. The table is
 * expanded from the command list's macro, so a name added there without a matching `_body`
 * function here does not compile.
 */
#include "relay/network_commands.hpp"

#include "relay/commands.hpp"
#include "wire/command_list.hpp"

namespace quorvel::relay {

namespace {

void fetch_text_body(bridge::Call& call, const bridge::Services&) { run_fetch_text(call, production_config()); }
void llm_stream_body(bridge::Call& call, const bridge::Services&) { run_llm_stream(call, production_config()); }
void llm_call_body(bridge::Call& call, const bridge::Services&) { run_llm_call(call, production_config()); }
void image_generate_body(bridge::Call& call, const bridge::Services&) { run_image_generate(call, production_config()); }
void image_style_transfer_body(bridge::Call& call, const bridge::Services&) {
    run_image_style_transfer(call, production_config());
}
void weread_call_body(bridge::Call& call, const bridge::Services& services) {
    // An empty `weread_gateway` selects the built-in address.
    const std::string_view gateway = services.weread_gateway.empty() ? WEREAD_GATEWAY_URL : services.weread_gateway;
    run_weread_call(call, services.credentials.get(), production_config(), gateway);
}
void payment_create_order_body(bridge::Call& call, const bridge::Services&) {
    run_payment_create_order(call, production_config());
}
void payment_get_order_body(bridge::Call& call, const bridge::Services&) {
    run_payment_get_order(call, production_config());
}

// One entry per network command of wire/command_list.hpp, each with its `<name>_body`.
constexpr bridge::NetworkCommand COMMANDS[] = {
#define QUORVEL_NETWORK_ENTRY(id, name) {#name, name##_body},
    QUORVEL_NETWORK_COMMANDS(QUORVEL_NETWORK_ENTRY)
#undef QUORVEL_NETWORK_ENTRY
};

}  // namespace

std::span<const bridge::NetworkCommand> network_commands() { return COMMANDS; }

}  // namespace quorvel::relay
