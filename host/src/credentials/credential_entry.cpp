/*
 * Turns a provider id, or the fixed WeRead account, into a store entry. Both routes end in
 * open_entry, so callers receive an entry only once the store has accepted its account name.
 */
#include "credentials/credential_entry.hpp"

#include <algorithm>

#include "credentials/credential_messages.hpp"

namespace quorvel {

namespace {

std::expected<CredentialEntry, std::string> open_entry(bridge::CredentialStore& store, std::string account) {
    if (auto opened = store.open(account); !opened) {
        return std::unexpected(credential_messages::store_unavailable(opened.error().text));
    }
    // The account is moved only now, after open has used it; the entry borrows the store.
    return CredentialEntry{&store, std::move(account)};
}

}  // namespace

bool is_supported_key_provider(std::string_view provider) noexcept {
    return std::ranges::find(SUPPORTED_KEY_PROVIDERS, provider) != SUPPORTED_KEY_PROVIDERS.end();
}

std::expected<CredentialEntry, std::string> llm_key_entry(bridge::CredentialStore& store, std::string_view provider) {
    // The match is exact and case-sensitive: "openai" passes, "OpenAI" does not. Checking first
    // keeps unlisted ids out of account names.
    if (!is_supported_key_provider(provider))
        return std::unexpected(std::string(credential_messages::UNSUPPORTED_PROVIDER));
    return open_entry(store, std::string(bridge::LLM_ACCOUNT_PREFIX) + std::string(provider));
}

std::expected<CredentialEntry, std::string> weread_key_entry(bridge::CredentialStore& store) {
    return open_entry(store, std::string(bridge::WEREAD_ACCOUNT));
}

}  // namespace quorvel
