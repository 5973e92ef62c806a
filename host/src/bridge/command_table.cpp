/*
 * Translates between command names and ids. The name table and CommandId expand the same list in
 * the same order, so a name's position is its id's numeric value; both directions rely on that.
 */
#include "bridge/command_table.hpp"

#include <algorithm>

namespace quorvel::bridge {

namespace {

// The size comes from COMMAND_KINDS, so a list with more names than kinds does not compile.
constexpr std::array<std::string_view, COMMAND_COUNT> NAMES{
#define QUORVEL_COMMAND_NAME(id, name) #name,
    QUORVEL_COMMANDS(QUORVEL_COMMAND_NAME)
#undef QUORVEL_COMMAND_NAME
};

constexpr std::size_t MIN_NAME = std::ranges::min(NAMES, {}, &std::string_view::size).size();
constexpr std::size_t MAX_NAME = std::ranges::max(NAMES, {}, &std::string_view::size).size();

}  // namespace

std::optional<CommandId> match_command(std::string_view name) noexcept {
    if (name.size() < MIN_NAME || name.size() > MAX_NAME) return std::nullopt;
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        // Equal lengths first, so most names are compared by size only.
        if (NAMES[i].size() == name.size() && NAMES[i] == name) return static_cast<CommandId>(i);
    }
    return std::nullopt;
}

// The index is not checked, so id must be one of the enumerators.
std::string_view command_name(CommandId id) noexcept { return NAMES[static_cast<std::size_t>(id)]; }

}  // namespace quorvel::bridge
