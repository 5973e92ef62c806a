#include "relay/remote_url.hpp"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "quorvel/engine/text.hpp"
#include "relay/ip_address.hpp"

namespace quorvel::relay {

namespace {

namespace text = engine::text;

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class EncodeSet { Path, Query, SpecialQuery, Fragment };

// Percent-encodes what a browser would; existing escapes stay as they are.
std::string percent_encode(std::string_view s, EncodeSet set) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        bool encode = c < 0x20 || c > 0x7E || c == ' ' || c == '"' || c == '<' || c == '>';
        switch (set) {
            case EncodeSet::Path: encode = encode || c == '#' || c == '?' || c == '`' || c == '{' || c == '}'; break;
            case EncodeSet::Query: encode = encode || c == '#'; break;
            case EncodeSet::SpecialQuery: encode = encode || c == '#' || c == '\''; break;
            case EncodeSet::Fragment: encode = encode || c == '`'; break;
        }
        if (encode) {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// WHATWG IPv4 number: decimal, 0-prefixed octal or 0x-prefixed hex.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t v = 0;
    for (char c : part) {
        const int d = text::hex_digit_value(c);
        if (d < 0 || d >= radix) return std::nullopt;
        v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFull * 256) return std::uint64_t(0xFFFFFFFFull * 256);  // far too large either way
    }
    return v;
}

// Whether a browser would read this host as an IPv4 address (its last label is a number).
bool ends_in_number(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        parts.push_back(host.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
    return ipv4_number(last).has_value();
}

const UIDNA* uts46() {
    static const UIDNA* idna = [] {
        UErrorCode err = U_ZERO_ERROR;
        UIDNA* p = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &err);
        return U_SUCCESS(err) ? p : nullptr;
    }();
    return idna;
}

// Domain to ASCII the way browsers do it: UTS #46 mapping (which also lower-cases), without
// the hyphen and DNS length checks.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
    const UIDNA* idna = uts46();
    if (idna == nullptr) return std::unexpected(std::string("international domain names are not available"));
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                             static_cast<int32_t>(out.size()), &info, &err);
    constexpr uint32_t IGNORED = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                 UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                 UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(err) || (info.errors & ~IGNORED) != 0)
        return std::unexpected(std::string("invalid international domain name"));
    out.resize(static_cast<std::size_t>(n));
    if (out.empty()) return std::unexpected(std::string("empty host"));
    // The mapping can make characters a name may not hold (U+037E becomes ";", a full-width
    // "!" becomes "!"): a name keeps only what curl takes in a host, or it would pass here and
    // fail only when sent.
    for (char c : out) {
        if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != '_' && c != '~') {
            return std::unexpected(std::string("invalid domain character"));
        }
    }
    return out;
}

// `raw` is the host as written, or (`decoded`) as the URL reader has already percent-decoded it.
std::expected<std::string, std::string> normalise_host(std::string_view raw, bool special, bool decoded) {
    if (raw.starts_with('[')) {
        auto ip = parse_host_ip(raw);
        if (!ip) return std::unexpected(std::string("invalid IPv6 address"));
        return "[" + format_ip(*ip) + "]";
    }
    if (!special) return std::string(raw);
    auto ascii = domain_to_ascii(decoded ? std::string(raw) : text::percent_decode(raw));
    if (!ascii) return ascii;
    if (ends_in_number(*ascii)) {
        // curl turns every number form a browser accepts into dotted decimal; whatever is left
        // (a trailing dot, an octet above 255, five parts) is no address a browser would take.
        auto ip = parse_ip(*ascii);
        if (!ip || ip->v6) return std::unexpected(std::string("invalid IPv4 address"));
    }
    return ascii;
}

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> get_part(CURLU* u, CURLUPart part) {
    char* v = nullptr;
    if (curl_url_get(u, part, &v, 0) != CURLUE_OK || v == nullptr) return std::nullopt;
    std::string out(v);
    curl_free(v);
    return out;
}

// A URL with a non-special scheme and no "//": no host, an opaque path.
RemoteUrl opaque_url(std::string scheme, std::string_view rest) {
    RemoteUrl url;
    url.scheme = std::move(scheme);
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = percent_encode(rest.substr(hash + 1), EncodeSet::Fragment);
        rest = rest.substr(0, hash);
    }
    const std::size_t q = rest.find('?');
    if (q != std::string_view::npos) {
        url.query = percent_encode(rest.substr(q + 1), EncodeSet::Query);
        rest = rest.substr(0, q);
    }
    url.path = std::string(rest);
    return url;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

std::string RemoteUrl::href() const {
    std::string out = request_url();
    if (fragment) out.append("#").append(*fragment);
    return out;
}

std::string RemoteUrl::request_url() const {
    std::string out = scheme + ":";
    if (!host.empty() || is_special(scheme)) {
        out.append("//").append(host);
        if (port) out.append(":").append(std::to_string(*port));
    }
    out.append(path);
    if (query) out.append("?").append(*query);
    return out;
}

std::uint16_t RemoteUrl::port_or_default() const {
    if (port) return *port;
    return default_port(scheme).value_or(443);
}

std::expected<RemoteUrl, std::string> parse_url(std::string_view input) {
    // Leading and trailing controls and spaces are dropped; tabs and line breaks vanish.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    std::string text;
    for (char c : input) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        // Any other control character inside (a NUL above all) would cut the text short
        // where curl reads it, so that another address is checked than the one written.
        if (static_cast<unsigned char>(c) < 0x20) return std::unexpected(std::string("control character in URL"));
        text.push_back(c);
    }
    std::size_t colon = 0;
    while (colon < text.size() &&
           (is_alpha(text[colon]) ||
            (colon > 0 && (is_digit(text[colon]) || text[colon] == '+' || text[colon] == '-' || text[colon] == '.')))) {
        ++colon;
    }
    if (colon == 0 || colon >= text.size() || text[colon] != ':') {
        return std::unexpected(std::string("relative URL without a base"));
    }
    std::string scheme = text::ascii_lower(std::string_view(text).substr(0, colon));
    std::string rest = text.substr(colon + 1);
    const bool special = is_special(scheme);

    if (!special && !rest.starts_with("//")) return opaque_url(std::move(scheme), rest);
    if (scheme == "file") {
        // file:///path has an empty host; file://server/path names one.
        RemoteUrl url;
        url.scheme = scheme;
        std::string_view after = rest;
        std::size_t host_end = 0;
        if (after.starts_with("//")) {
            after.remove_prefix(2);
            host_end = std::min(after.find_first_of("/\\?#"), after.size());
            url.host = std::string(after.substr(0, host_end));
        }
        url.path = percent_encode(after.substr(host_end), EncodeSet::Path);
        if (url.path.empty()) url.path = "/";
        if (!url.host.empty()) {
            auto host = normalise_host(url.host, true, false);
            if (!host) return std::unexpected(host.error());
            url.host = *host == "localhost" ? "" : *host;
        }
        return url;
    }
    if (special) {
        // Browsers read any run of slashes or backslashes after a special scheme as "//",
        // and a backslash in the path as a slash.
        std::size_t k = 0;
        while (k < rest.size() && (rest[k] == '/' || rest[k] == '\\')) ++k;
        rest = "//" + rest.substr(k);
        const std::size_t end = rest.find_first_of("?#");
        for (std::size_t i = 0; i < std::min(end, rest.size()); ++i) {
            if (rest[i] == '\\') rest[i] = '/';
        }
    }
    std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
    if (!u) return std::unexpected(std::string("out of memory"));
    const std::string full = scheme + ":" + rest;
    const CURLUcode rc =
        curl_url_set(u.get(), CURLUPART_URL, full.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
    if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));

    RemoteUrl url;
    url.scheme = std::move(scheme);
    url.username = get_part(u.get(), CURLUPART_USER).value_or("");
    url.password = get_part(u.get(), CURLUPART_PASSWORD).value_or("");
    if (get_part(u.get(), CURLUPART_OPTIONS)) {
        // curl splits "user;options" out of the user-info; a browser keeps it in the name.
        url.username.append(";").append(*get_part(u.get(), CURLUPART_OPTIONS));
    }
    if (get_part(u.get(), CURLUPART_ZONEID)) return std::unexpected(std::string("invalid IPv6 address"));
    const std::string raw_host = get_part(u.get(), CURLUPART_HOST).value_or("");
    if (raw_host.empty()) {
        if (special) return std::unexpected(std::string("empty host"));
    } else {
        // curl has percent-decoded the host already: decoding it again would read
        // %2531%2530.0.0.1 as 10.0.0.1.
        auto host = normalise_host(raw_host, special, true);
        if (!host) return std::unexpected(host.error());
        url.host = *std::move(host);
    }
    if (auto port = get_part(u.get(), CURLUPART_PORT)) {
        const unsigned long p = std::stoul(*port);
        if (p > 65535) return std::unexpected(std::string("invalid port number"));
        if (default_port(url.scheme) != static_cast<std::uint16_t>(p)) url.port = static_cast<std::uint16_t>(p);
    }
    url.path = percent_encode(get_part(u.get(), CURLUPART_PATH).value_or(""), EncodeSet::Path);
    if (special && url.path.empty()) url.path = "/";
    if (auto q = get_part(u.get(), CURLUPART_QUERY)) {
        url.query = percent_encode(*q, special ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
    if (auto f = get_part(u.get(), CURLUPART_FRAGMENT)) url.fragment = percent_encode(*f, EncodeSet::Fragment);
    return url;
}

std::expected<RemoteUrl, std::string> append_url_path(const RemoteUrl& base, std::string_view path) {
    // Joined onto the path alone, so a base with a query or fragment keeps them after it.
    std::string_view base_path = base.path;
    while (base_path.ends_with('/')) base_path.remove_suffix(1);
    while (path.starts_with('/')) path.remove_prefix(1);
    RemoteUrl joined = base;
    joined.path = std::string(base_path) + "/" + std::string(path);
    joined.username.clear();
    joined.password.clear();
    return parse_url(joined.href());
}

}  // namespace quorvel::relay
