#pragma once
// Opening the credential-store entry of one key: a language-model provider's, or the WeRead one.
#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "wire/credential_store.hpp"

namespace quorvel {

// The provider ids that may hold a key; membership is all that matters. The page keeps the same
// ids (PROVIDER_IDS in web/src/services/llm/types.ts); a page test checks that the two agree.
inline constexpr std::array<std::string_view, 13> SUPPORTED_KEY_PROVIDERS{
    "ollama",  "openai",   "nvidia",    "custom",     "copilot",    "minimax",    "stepfun",
    "bailian", "deepseek", "anthropic", "openrouter", "volcengine", "siliconflow"};

bool is_supported_key_provider(std::string_view provider) noexcept;

// One opened entry of service KEYCHAIN_SERVICE. The store must outlive it.
struct CredentialEntry {
    bridge::CredentialStore* store = nullptr;
    std::string account;

    std::expected<std::string, bridge::StoreError> get() const { return store->get(account); }
    std::expected<void, bridge::StoreError> set(std::string_view secret) const { return store->set(account, secret); }
    std::expected<void, bridge::StoreError> remove() const { return store->remove(account); }
};

// "不支持该服务商" for an id outside the list; "无法访问系统凭据库: …" when the store cannot open it.
std::expected<CredentialEntry, std::string> llm_key_entry(bridge::CredentialStore& store, std::string_view provider);

// The WeRead key's entry; "无法访问系统凭据库: …" when the store cannot open it.
std::expected<CredentialEntry, std::string> weread_key_entry(bridge::CredentialStore& store);

}  // namespace quorvel
