#pragma once
// The Content-Security-Policy header of HTML responses: the configured policy with the
// page's script and style hashes and fresh nonces added.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "assets/page_files.hpp"

namespace quorvel::assets {

// The placeholders a document may carry where a fresh nonce belongs.
inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__QUORVEL_SCRIPT_NONCE";  // 22 characters
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__QUORVEL_STYLE_NONCE";    // 21 characters

using NonceSource = std::function<std::uint64_t()>;

// 8 bytes of the operating system's random source.
std::uint64_t system_nonce();

struct PolicedDocument {
    std::string html;    // with the placeholders replaced
    std::string header;  // the Content-Security-Policy value
};

// Decodes the document as UTF-8 (lossily), replaces every placeholder with a fresh nonce
// and writes the policy with those nonces and the hashes added.
PolicedDocument apply_policy(std::string_view document, std::string_view policy, std::span<const PolicyHash> hashes,
                             const NonceSource& nonce);

}  // namespace quorvel::assets
