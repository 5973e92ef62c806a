/*
 * Builds the key commands' failure texts by joining fixed Chinese wording with the provider id and
 * the store's error text, both inserted unchanged.
 */
#include "credentials/credential_messages.hpp"

#include <initializer_list>

namespace quorvel::credential_messages {

namespace {
// The views need to live only until the return, since the result owns its characters.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}
}  // namespace

static_assert(WEREAD_KEY_PREFIX.size() == 4);

// The prefix comes from the constant that weread_save_key tests, so text and check agree.
std::string weread_key_format() {
    return cat({"API Key 格式无效：微信读书 API Key 必须以 ", WEREAD_KEY_PREFIX, " 开头"});
}

std::string store_unavailable(std::string_view e) { return cat({"无法访问系统凭据库: ", e}); }
// Both parameters are string views, so swapped arguments would still compile; "openai" and "x"
// give "无法读取 openai 凭据: x".
std::string read_failed(std::string_view p, std::string_view e) { return cat({"无法读取 ", p, " 凭据: ", e}); }
std::string save_failed(std::string_view p, std::string_view e) { return cat({"无法保存 ", p, " 凭据: ", e}); }
std::string readback_failed(std::string_view p, std::string_view e) { return cat({p, " 凭据保存后无法读取: ", e}); }
std::string save_mismatch(std::string_view p) { return cat({p, " 凭据保存校验失败"}); }
std::string delete_failed(std::string_view p, std::string_view e) { return cat({"无法删除 ", p, " 凭据: ", e}); }
std::string weread_read_failed(std::string_view e) { return cat({"无法读取微信读书凭据: ", e}); }
std::string weread_save_failed(std::string_view e) { return cat({"无法保存微信读书凭据: ", e}); }
std::string weread_readback_failed(std::string_view e) { return cat({"微信读书凭据保存后无法读取: ", e}); }
std::string weread_delete_failed(std::string_view e) { return cat({"无法删除微信读书凭据: ", e}); }

}  // namespace quorvel::credential_messages
