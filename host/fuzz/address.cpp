// Fuzz target: the address rules. The input is read as a URL by the parser and the page-address
// check, as IP text against inet_pton, and its first 16 bytes as an address to write against
// inet_ntop. A URL's normal form reads back as itself and is one curl takes; an accepted page
// address keeps every rule; IP text reads as the C library reads it and writes back as it was.
#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "relay/ip_address.hpp"
#include "relay/remote_url.hpp"
#include "relay/url_rules.hpp"

namespace {

namespace relay = quorvel::relay;

void require(bool ok) {
    if (!ok) std::abort();
}

bool curl_takes(const std::string& url) {
    CURLU* u = curl_url();
    require(u != nullptr);
    const bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    curl_url_cleanup(u);
    return ok;
}

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

void check_url(std::string_view text) {
    const auto url = relay::parse_url(text);
    // The network schemes only: the file scheme and the others (never sent) have readings of
    // their own.
    if (url && relay::default_port(url->scheme)) {
        // The written form leaves credentials out (an address with them is never sent).
        relay::RemoteUrl written = *url;
        written.username.clear();
        written.password.clear();
        const auto again = relay::parse_url(url->href());
        require(again.has_value() && *again == written);
        if (url->scheme == "http" || url->scheme == "https") require(curl_takes(url->request_url()));
    }
    for (const bool loopback : {true, false}) {
        const auto page = relay::validate_remote_url(text, loopback);
        if (!page) continue;
        require(url.has_value() && *page == *url);
        require(page->username.empty() && page->password.empty() && !page->host.empty());
        const bool is_loopback = relay::is_loopback_host(page->host);
        require(page->scheme == "https" || (page->scheme == "http" && is_loopback));
        require(loopback || !is_loopback);
        if (const auto ip = relay::parse_host_ip(page->host)) {
            require(ip->v6 || !relay::is_blocked_ip(*ip));
        } else {
            for (char c : page->host) require(host_char(c));
        }
    }
}

void check_ip_text(std::string_view text) {
    const auto ip = relay::parse_ip(text);
    const std::string s(text);
    // inet_pton reads a C string; a NUL would end it early.
    if (s.find('\0') != std::string::npos || s.size() > 64) {
        require(!ip);
        return;
    }
    std::uint8_t v4[4], v6[16];
    const bool dotted = s.find(':') == std::string::npos;
    const bool c_reads = dotted ? inet_pton(AF_INET, s.c_str(), v4) == 1
                                : s.find('%') == std::string::npos && inet_pton(AF_INET6, s.c_str(), v6) == 1;
    require(ip.has_value() == c_reads);
    if (!ip) return;
    require(ip->v6 == !dotted);
    require(std::memcmp(ip->bytes.data(), dotted ? v4 : v6, dotted ? 4 : 16) == 0);
    const auto back = relay::parse_ip(relay::format_ip(*ip));
    require(back && *back == *ip);
}

void check_format(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return;
    for (const bool v6 : {false, true}) {
        relay::IpAddr ip;
        ip.v6 = v6;
        std::memcpy(ip.bytes.data(), data, v6 ? 16 : 4);
        const std::string ours = relay::format_ip(ip);
        char theirs[INET6_ADDRSTRLEN] = {};
        require(inet_ntop(v6 ? AF_INET6 : AF_INET, ip.bytes.data(), theirs, sizeof theirs) != nullptr);
        // The C library writes an address that carries IPv4 in dotted form; ours is hex throughout.
        if (!v6 || std::strchr(theirs, '.') == nullptr) require(ours == theirs);
        const auto back = relay::parse_ip(ours);
        require(back && *back == ip);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_url(input);
    check_ip_text(input);
    check_format(data, size);
    return 0;
}
