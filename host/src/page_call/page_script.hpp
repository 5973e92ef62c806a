#pragma once
// The start-up script of the top frame: it defines the page's host object, keeps the run's
// secret in its closure and routes the page's alert to the native message box.
#include <string>
#include <string_view>

namespace quorvel::shell {

// `page_origin` is the only origin whose document gets the host object; `call_url` is the
// absolute address calls are posted to. `draws_on_processor` is the host object's
// `drawsOnProcessor`: the web view's drawing runs on the processor here.
std::string page_script(std::string_view secret, std::string_view page_origin, std::string_view call_url,
                        bool draws_on_processor = false);

// End-to-end runs only: a top-frame script that defines the read-only settings the page
// consults when present (the payment service's stand-in address). The value is JSON-encoded.
inline constexpr std::string_view AUTOMATION_GLOBAL = "__QUORVEL_AUTOMATION__";
std::string automation_settings_script(std::string_view payment_base_url);

// The script that hands one host event to the page's listeners.
std::string event_script(std::string_view name, std::string_view payload_json);

}  // namespace quorvel::shell
