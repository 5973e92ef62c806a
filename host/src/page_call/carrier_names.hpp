#pragma once
// Names and message forms the host and its web process extension agree on (see carrier.hpp).

namespace quorvel::shell {

inline constexpr char CARRIER_CALL[] = "quorvel.call";
inline constexpr char CARRIER_CALL_TYPE[] = "(sht)";
inline constexpr char CARRIER_REPLY_TYPE[] = "(uht)";

// The name under which the extension hands its send function to the top frame's start-up
// script, which takes it away before any page script runs.
inline constexpr char CARRIER_GLOBAL[] = "__QUORVEL_CARRIER__";

}  // namespace quorvel::shell
