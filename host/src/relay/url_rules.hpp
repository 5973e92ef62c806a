#pragma once
// Which page-supplied addresses the program may send to.
#include <expected>
#include <string>
#include <string_view>

#include "relay/remote_url.hpp"

namespace quorvel::relay {

inline constexpr std::string_view URL_INVALID = "请求地址格式无效";
inline constexpr std::string_view URL_CREDENTIALS = "请求地址不能包含用户名或密码";
inline constexpr std::string_view URL_NO_HOST = "请求地址缺少主机名";
inline constexpr std::string_view URL_HTTPS_ONLY = "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址";
inline constexpr std::string_view URL_BLOCKED_LITERAL = "不允许访问内网或保留 IP 地址";

// "localhost" in any letter case, or an IPv4 literal in 127.0.0.0/8.
bool is_loopback_host(std::string_view host);

// Parses and checks an address from the page: no credentials, a host, https (or http to a
// loopback host), and no blocked IP literal. When `allow_loopback` is false a loopback host
// is refused as well (links named by a remote service).
std::expected<RemoteUrl, std::string> validate_remote_url(std::string_view text, bool allow_loopback = true);

}  // namespace quorvel::relay
