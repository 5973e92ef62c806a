#pragma once
// The credential store over the Secret Service (libsecret): one item per account, with the
// attributes service = KEYCHAIN_SERVICE and account.
#include <memory>

#include "wire/credential_store.hpp"

namespace quorvel::bridge {

std::shared_ptr<CredentialStore> make_secret_store();

}  // namespace quorvel::bridge
