#include "credentials/secret_store.hpp"

#include <libsecret/secret.h>

#include <mutex>
#include <string>

namespace quorvel::bridge {

namespace {

const SecretSchema* schema() {
    // Items are found by their attributes alone, so entries written by other tools with the
    // same service and account are the same entries.
    static const SecretSchema s = {"io.quorvel.Credential",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

StoreError take_error(GError* error) {
    StoreError e{StoreError::Other, error && error->message ? error->message : "未知错误"};
    if (error) g_error_free(error);
    return e;
}

class SecretStore final : public CredentialStore {
public:
    std::expected<void, StoreError> open(std::string_view account) override {
        // Nothing to connect to yet; only an account libsecret cannot carry is refused here.
        if (account.empty() || account.find('\0') != std::string_view::npos) {
            return std::unexpected(StoreError{StoreError::Other, "无效的凭据账户名"});
        }
        return {};
    }

    std::expected<std::string, StoreError> get(std::string_view account) override {
        std::lock_guard lock(mutex_);
        const std::string acc(account);
        GError* error = nullptr;
        // The binary lookup returns whatever bytes the item holds; the text lookup would
        // report an item that is not valid UTF-8 as missing.
        g_autoptr(SecretValue) value = secret_password_lookup_binary_sync(
            schema(), nullptr, &error, "service", SERVICE.c_str(), "account", acc.c_str(), nullptr);
        if (error) return std::unexpected(take_error(error));
        if (!value) return std::unexpected(StoreError{StoreError::NotFound, "没有找到凭据"});
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        return std::string(bytes ? bytes : "", bytes ? length : 0);
    }

    std::expected<void, StoreError> set(std::string_view account, std::string_view secret) override {
        std::lock_guard lock(mutex_);
        const std::string acc(account);
        const std::string label = "Quorvel: " + acc;
        g_autoptr(SecretValue) value =
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        GError* error = nullptr;
        gboolean ok =
            secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
                                              &error, "service", SERVICE.c_str(), "account", acc.c_str(), nullptr);
        if (error) return std::unexpected(take_error(error));
        if (!ok) return std::unexpected(StoreError{StoreError::Other, "凭据库拒绝写入"});
        return {};
    }

    std::expected<void, StoreError> remove(std::string_view account) override {
        std::lock_guard lock(mutex_);
        const std::string acc(account);
        GError* error = nullptr;
        gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", SERVICE.c_str(), "account",
                                                      acc.c_str(), nullptr);
        if (error) return std::unexpected(take_error(error));
        if (!removed) return std::unexpected(StoreError{StoreError::NotFound, "没有找到凭据"});
        return {};
    }

private:
    const std::string SERVICE{KEYCHAIN_SERVICE};
    // The command thread and relay tasks may use the store at once; one call at a time keeps
    // libsecret's shared service connection out of trouble.
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<CredentialStore> make_secret_store() { return std::make_shared<SecretStore>(); }

}  // namespace quorvel::bridge
