/*
 * Reads, saves and clears API keys in a credential store, for language-model providers and for
 * WeRead. Each command obtains an entry first, passing on that step's error text as it is, and
 * then makes its store calls through the entry. Status, read and clear commands take NotFound as
 * an ordinary answer and turn other store errors into texts. The save commands trim and check the
 * key before opening the entry, so a refused key leaves the store untouched.
 */
#include "credentials/credential_commands.hpp"

#include <algorithm>

#include "credentials/credential_entry.hpp"
#include "credentials/credential_messages.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::commands {

namespace msg = credential_messages;
using bridge::StoreError;

namespace {

// Blank means that trim leaves nothing, the same trimming the save commands apply to a key.
bool is_blank(std::string_view s) noexcept { return engine::text::trim(s).empty(); }

// Writes the key, then reads it back and compares byte for byte. The texts differ between
// the two kinds of key, so they come in as functions.
template <class SaveFailed, class ReadbackFailed, class Mismatch>
std::expected<void, std::string> write_and_verify(const CredentialEntry& entry, std::string_view key,
                                                  SaveFailed save_failed, ReadbackFailed readback_failed,
                                                  Mismatch mismatch) {
    if (auto w = entry.set(key); !w) return std::unexpected(save_failed(w.error().text));
    auto back = entry.get();
    // Every read error counts here, NotFound included, because a key just written has to be there.
    if (!back) return std::unexpected(readback_failed(back.error().text));
    // The written value is neither removed nor restored on a mismatch, so this error does not mean
    // that the previous key is still stored.
    if (*back != key) return std::unexpected(mismatch());
    return {};
}

}  // namespace

bool has_control_character(std::string_view key) noexcept {
    return std::ranges::any_of(key, [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xE4 would be negative and pass for less than
        // 0x20; the cast keeps it at 228.
        auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

std::expected<bool, std::string> llm_key_status(bridge::CredentialStore& store, std::string_view provider) {
    auto entry = llm_key_entry(store, provider);
    if (!entry) return std::unexpected(std::move(entry.error()));
    auto secret = entry->get();
    // A blank stored secret answers false, in step with llm_get_key, which returns none for it.
    if (secret) return !is_blank(*secret);
    if (secret.error().kind == StoreError::NotFound) return false;
    return std::unexpected(msg::read_failed(provider, secret.error().text));
}

std::expected<std::optional<std::string>, std::string> llm_get_key(bridge::CredentialStore& store,
                                                                   std::string_view provider) {
    auto entry = llm_key_entry(store, provider);
    if (!entry) return std::unexpected(std::move(entry.error()));
    auto secret = entry->get();
    if (secret) {
        // Success with an empty optional means no usable key, whether the secret is blank or
        // absent; the error side is left for real store failures.
        if (is_blank(*secret)) return std::optional<std::string>{};
        return std::optional<std::string>{std::move(*secret)};
    }
    if (secret.error().kind == StoreError::NotFound) return std::optional<std::string>{};
    return std::unexpected(msg::read_failed(provider, secret.error().text));
}

std::expected<void, std::string> llm_save_key(bridge::CredentialStore& store, std::string_view provider,
                                              std::string_view api_key) {
    // The blank check comes before the provider is looked at.
    const std::string_view key = engine::text::trim(api_key);
    // A blank key sent with an unsupported provider is therefore answered with BLANK_KEY.
    if (key.empty()) return std::unexpected(std::string(msg::BLANK_KEY));
    // Only what trim left is tested, so a line break in the middle of a key is refused.
    if (has_control_character(key)) return std::unexpected(std::string(msg::CONTROL_CHARACTER));
    auto entry = llm_key_entry(store, provider);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // The lambdas hold provider by reference and key is a view into api_key; both are used only
    // until this call returns.
    return write_and_verify(
        *entry, key, [&](std::string_view e) { return msg::save_failed(provider, e); },
        [&](std::string_view e) { return msg::readback_failed(provider, e); },
        [&] { return msg::save_mismatch(provider); });
}

std::expected<void, std::string> llm_clear_key(bridge::CredentialStore& store, std::string_view provider) {
    auto entry = llm_key_entry(store, provider);
    if (!entry) return std::unexpected(std::move(entry.error()));
    auto removed = entry->remove();
    // The order matters: error() may be read only when removed holds no value.
    if (removed || removed.error().kind == StoreError::NotFound) return {};
    return std::unexpected(msg::delete_failed(provider, removed.error().text));
}

std::expected<bool, std::string> weread_key_status(bridge::CredentialStore& store) {
    auto entry = weread_key_entry(store);
    if (!entry) return std::unexpected(std::move(entry.error()));
    auto secret = entry->get();
    if (secret) return !is_blank(*secret);
    if (secret.error().kind == StoreError::NotFound) return false;
    return std::unexpected(msg::weread_read_failed(secret.error().text));
}

std::expected<void, std::string> weread_save_key(bridge::CredentialStore& store, std::string_view api_key) {
    const std::string_view key = engine::text::trim(api_key);
    // The prefix has 4 characters, so "wrk_" alone is refused and "wrk_a" passes. A blank key
    // fails here too and gets the format text.
    if (key.size() <= msg::WEREAD_KEY_PREFIX.size() || !key.starts_with(msg::WEREAD_KEY_PREFIX)) {
        return std::unexpected(msg::weread_key_format());
    }
    if (has_control_character(key)) return std::unexpected(std::string(msg::CONTROL_CHARACTER));
    auto entry = weread_key_entry(store);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // The lambda returns std::string because a string_view does not convert implicitly to the
    // error type.
    return write_and_verify(*entry, key, msg::weread_save_failed, msg::weread_readback_failed,
                            [] { return std::string(msg::WEREAD_SAVE_MISMATCH); });
}

std::expected<void, std::string> weread_clear_key(bridge::CredentialStore& store) {
    auto entry = weread_key_entry(store);
    if (!entry) return std::unexpected(std::move(entry.error()));
    auto removed = entry->remove();
    if (removed || removed.error().kind == StoreError::NotFound) return {};
    return std::unexpected(msg::weread_delete_failed(removed.error().text));
}

}  // namespace quorvel::commands
