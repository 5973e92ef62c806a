#pragma once
// Generic passwords by account under the fixed service "quorvel", over the system's
// credential store. Implementations: libsecret (the real one) and an in-memory fake.
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::bridge {

inline constexpr std::string_view KEYCHAIN_SERVICE = "quorvel";
inline constexpr std::string_view WEREAD_ACCOUNT = "weread-api-key";
inline constexpr std::string_view LLM_ACCOUNT_PREFIX = "llm-key-";

struct StoreError {
    enum Kind { NotFound, Other };
    Kind kind = Other;
    std::string text;  // the store's own error text
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Prepares access to one account's entry without reading it. Fails (kind Other) only when
    // the store cannot address such an entry at all; the default has nothing to prepare.
    virtual std::expected<void, StoreError> open(std::string_view account) {
        (void)account;
        return {};
    }
    // NotFound when there is no entry for the account.
    virtual std::expected<std::string, StoreError> get(std::string_view account) = 0;
    virtual std::expected<void, StoreError> set(std::string_view account, std::string_view secret) = 0;
    // NotFound when there was nothing to delete.
    virtual std::expected<void, StoreError> remove(std::string_view account) = 0;
};

}  // namespace quorvel::bridge
