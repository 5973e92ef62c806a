#include "bridge/command_table.hpp"

#include <array>

namespace quorvel::bridge {

namespace {

constexpr std::array<std::string_view, COMMAND_COUNT> NAMES{
    "list_themes",   "get_theme_detail", "gzh_render",        "gzh_validate",
    "gzh_wrap_preview", "lumora_plan",   "llm_key_status",    "llm_get_key",
    "llm_save_key",  "llm_clear_key",    "weread_key_status", "weread_save_key",
    "weread_clear_key", "llm_stream",    "llm_call",          "weread_call",
    "image_generate", "image_style_transfer", "fetch_text",   "payment_create_order",
    "payment_get_order"};

constexpr std::size_t MIN_NAME = 8;
constexpr std::size_t MAX_NAME = 20;

consteval bool names_within_gate() {
    for (auto n : NAMES) {
        if (n.size() < MIN_NAME || n.size() > MAX_NAME) return false;
    }
    return true;
}
static_assert(names_within_gate(), "every command name must pass the length gate");

}  // namespace

std::optional<CommandId> match_command(std::string_view name) noexcept {
    if (name.size() < MIN_NAME || name.size() > MAX_NAME) return std::nullopt;
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        // Equal lengths first, so most names are compared by size only.
        if (NAMES[i].size() == name.size() && NAMES[i] == name) return static_cast<CommandId>(i);
    }
    return std::nullopt;
}

std::string_view command_name(CommandId id) noexcept { return NAMES[static_cast<std::size_t>(id)]; }

}  // namespace quorvel::bridge
