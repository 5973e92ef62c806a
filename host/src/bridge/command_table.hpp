#pragma once
// The program's command names and how each runs, generated from wire/command_list.hpp.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "wire/command_list.hpp"

namespace quorvel::bridge {

enum class CommandId : std::uint8_t {
#define QUORVEL_COMMAND_ID(id, name) id,
    QUORVEL_COMMANDS(QUORVEL_COMMAND_ID)
#undef QUORVEL_COMMAND_ID
};

enum class CommandKind : std::uint8_t { Engine, Credential, Network };

// One group of the list per line.
// clang-format off
inline constexpr std::array COMMAND_KINDS{
#define QUORVEL_KIND_ENGINE(id, name) CommandKind::Engine,
#define QUORVEL_KIND_CREDENTIAL(id, name) CommandKind::Credential,
#define QUORVEL_KIND_NETWORK(id, name) CommandKind::Network,
    QUORVEL_ENGINE_COMMANDS(QUORVEL_KIND_ENGINE)
    QUORVEL_CREDENTIAL_COMMANDS(QUORVEL_KIND_CREDENTIAL)
    QUORVEL_NETWORK_COMMANDS(QUORVEL_KIND_NETWORK)
#undef QUORVEL_KIND_ENGINE
#undef QUORVEL_KIND_CREDENTIAL
#undef QUORVEL_KIND_NETWORK
};
// clang-format on

inline constexpr std::size_t COMMAND_COUNT = COMMAND_KINDS.size();

// Exact, case-sensitive match. Names shorter or longer than every name in the table are
// turned away before any comparison; nothing is allocated.
std::optional<CommandId> match_command(std::string_view name) noexcept;

std::string_view command_name(CommandId id) noexcept;

constexpr CommandKind command_kind(CommandId id) noexcept { return COMMAND_KINDS[static_cast<std::size_t>(id)]; }
constexpr bool is_network_command(CommandId id) noexcept { return command_kind(id) == CommandKind::Network; }
constexpr bool is_credential_command(CommandId id) noexcept { return command_kind(id) == CommandKind::Credential; }

}  // namespace quorvel::bridge
