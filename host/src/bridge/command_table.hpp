#pragma once
// The program's 21 command names and how each runs.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::bridge {

enum class CommandId : std::uint8_t {
    // Synchronous: answered on the calling thread.
    ListThemes,
    GetThemeDetail,
    GzhRender,
    GzhValidate,
    GzhWrapPreview,
    LumoraPlan,
    LlmKeyStatus,
    LlmGetKey,
    LlmSaveKey,
    LlmClearKey,
    WereadKeyStatus,
    WereadSaveKey,
    WereadClearKey,
    // Network: answered later from a task of their own.
    LlmStream,
    LlmCall,
    WereadCall,
    ImageGenerate,
    ImageStyleTransfer,
    FetchText,
    PaymentCreateOrder,
    PaymentGetOrder,
};

inline constexpr std::size_t COMMAND_COUNT = 21;

// Exact, case-sensitive match. Names outside 8..20 bytes are turned away before any
// comparison; nothing is allocated.
std::optional<CommandId> match_command(std::string_view name) noexcept;

std::string_view command_name(CommandId id) noexcept;

constexpr bool is_network_command(CommandId id) noexcept { return id >= CommandId::LlmStream; }

}  // namespace quorvel::bridge
