#pragma once
// Every text the key commands answer with. {p} is the provider id as the page sent it, {e}
// the store's own error text.
#include <string>
#include <string_view>

namespace quorvel::credential_messages {

// The WeRead service issues its keys with this prefix; a saved key must start with it.
inline constexpr std::string_view WEREAD_KEY_PREFIX = "wrk_";
// "API Key 格式无效，…必须以 {prefix} 开头": the format message, naming the prefix.
std::string weread_key_format();

inline constexpr std::string_view UNSUPPORTED_PROVIDER = "不支持该服务商";
inline constexpr std::string_view BLANK_KEY = "API Key 不能为空";
// A key is sent inside an HTTP header later, where a line break or NUL would split or cut it.
inline constexpr std::string_view CONTROL_CHARACTER = "API Key 不能包含换行、制表符等控制字符";
inline constexpr std::string_view WEREAD_SAVE_MISMATCH = "微信读书凭据保存校验失败";

std::string store_unavailable(std::string_view e);                    // 无法访问系统凭据库: {e}
std::string read_failed(std::string_view p, std::string_view e);      // 无法读取 {p} 凭据: {e}
std::string save_failed(std::string_view p, std::string_view e);      // 无法保存 {p} 凭据: {e}
std::string readback_failed(std::string_view p, std::string_view e);  // {p} 凭据保存后无法读取: {e}
std::string save_mismatch(std::string_view p);                        // {p} 凭据保存校验失败
std::string delete_failed(std::string_view p, std::string_view e);    // 无法删除 {p} 凭据: {e}
std::string weread_read_failed(std::string_view e);                   // 无法读取微信读书凭据: {e}
std::string weread_save_failed(std::string_view e);                   // 无法保存微信读书凭据: {e}
std::string weread_readback_failed(std::string_view e);               // 微信读书凭据保存后无法读取: {e}
std::string weread_delete_failed(std::string_view e);                 // 无法删除微信读书凭据: {e}

}  // namespace quorvel::credential_messages
