/*
 * Keeps credentials in a map in memory, so that tests can count calls, force failures and look at
 * what was kept. Each override takes the mutex, raises its counter and only then looks for an
 * injected error, so a failed call is counted but leaves the map as it was. The public fields are
 * not locked when a test touches them directly, so set them before other threads call in.
 */
#pragma once
// In-memory credential store for tests, with injectable failures.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "wire/credential_store.hpp"

namespace quorvel::test {

class FakeStore final : public bridge::CredentialStore {
public:
    using StoreError = bridge::StoreError;

    // Failures to inject; each applies to every call of its kind while set.
    std::optional<StoreError> open_error;
    std::optional<StoreError> get_error;
    std::optional<StoreError> set_error;
    std::optional<StoreError> remove_error;
    // Changes what `set` keeps, to provoke a read-back that differs from what was written.
    std::function<std::string(std::string)> mangle;

    std::expected<void, StoreError> open(std::string_view) override {
        std::lock_guard lock(mutex_);
        ++opens;
        if (open_error) return std::unexpected(*open_error);
        return {};
    }

    std::expected<std::string, StoreError> get(std::string_view account) override {
        std::lock_guard lock(mutex_);
        ++gets;
        if (get_error) return std::unexpected(*get_error);
        auto it = items.find(std::string(account));
        // A missing account is an error with the NotFound code, not an empty string, so a stored
        // empty secret stays distinct.
        if (it == items.end()) return std::unexpected(StoreError{StoreError::NotFound, "no entry"});
        return it->second;
    }

    std::expected<void, StoreError> set(std::string_view account, std::string_view secret) override {
        std::lock_guard lock(mutex_);
        ++sets;
        if (set_error) return std::unexpected(*set_error);
        std::string kept(secret);
        // Runs with the mutex held, so the function must not call back into this store.
        if (mangle) kept = mangle(kept);
        items[std::string(account)] = kept;
        return {};
    }

    std::expected<void, StoreError> remove(std::string_view account) override {
        std::lock_guard lock(mutex_);
        ++removes;
        if (remove_error) return std::unexpected(*remove_error);
        // erase returns how many entries went: removing the same account twice succeeds once, then
        // gives NotFound.
        if (items.erase(std::string(account)) == 0) {
            return std::unexpected(StoreError{StoreError::NotFound, "no entry"});
        }
        return {};
    }

    std::map<std::string, std::string> items;
    int opens = 0, gets = 0, sets = 0, removes = 0;

private:
    std::mutex mutex_;
};

inline bridge::StoreError other_error(std::string text) { return {bridge::StoreError::Other, std::move(text)}; }

}  // namespace quorvel::test
