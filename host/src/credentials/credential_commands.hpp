#pragma once
// The key commands over a credential store. Every failure is one Chinese text.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "wire/credential_store.hpp"

namespace quorvel::commands {

// True when a non-blank key is stored for the provider.
std::expected<bool, std::string> llm_key_status(bridge::CredentialStore& store, std::string_view provider);
// The stored key unchanged when not blank, else none.
std::expected<std::optional<std::string>, std::string> llm_get_key(bridge::CredentialStore& store,
                                                                   std::string_view provider);
// Stores the trimmed key and checks it reads back equal.
std::expected<void, std::string> llm_save_key(bridge::CredentialStore& store, std::string_view provider,
                                              std::string_view api_key);
// Succeeds when nothing is stored afterwards, also when nothing was.
std::expected<void, std::string> llm_clear_key(bridge::CredentialStore& store, std::string_view provider);

std::expected<bool, std::string> weread_key_status(bridge::CredentialStore& store);
std::expected<void, std::string> weread_save_key(bridge::CredentialStore& store, std::string_view api_key);
std::expected<void, std::string> weread_clear_key(bridge::CredentialStore& store);

// True when the key holds a C0 control character or DEL.
bool has_control_character(std::string_view key) noexcept;

}  // namespace quorvel::commands
