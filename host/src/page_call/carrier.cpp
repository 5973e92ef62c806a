/*
 * Reads page calls whose body arrives as a file descriptor beside a GVariant message, and rewrites
 * JSON as pure ASCII. A call passes the checks on its shape, origin and length before its
 * descriptor is touched. The rewrite is independent of that path and keeps no state.
 */
#include "page_call/carrier.hpp"

#include <unistd.h>

#include "json/scan.hpp"
#include "quorvel/engine/text.hpp"

#include "page_call/memory_file.hpp"

namespace quorvel::shell {

// "/opt/q/bin/app" gives "/opt/q/bin/../lib/quorvel"; a path without a slash is taken relative to
// the working directory.
std::string carrier_directory(std::string_view program_path) {
    const std::size_t slash = program_path.rfind('/');
    const std::string bin(slash == std::string_view::npos ? std::string_view(".") : program_path.substr(0, slash));
    return bin + "/../lib/quorvel";
}

std::expected<std::string, Refusal> read_carried_call(GVariant* parameters, GUnixFDList* fds,
                                                      std::string_view page_origin) {
    const auto unreadable = [] { return std::unexpected(Refusal{400, "call refused: its body could not be read"}); };
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(CARRIER_CALL_TYPE))) {
        return unreadable();
    }
    const gchar* document = nullptr;
    gint32 handle = -1;
    guint64 length = 0;
    // `&s` borrows the string, so `document` is valid only while `parameters` lives.
    g_variant_get(parameters, "(&sht)", &document, &handle, &length);
    // The document is named as a request's Referer would name it.
    if (auto refusal = check_call_request("POST", std::nullopt, std::string_view(document), page_origin)) {
        return std::unexpected(std::move(*refusal));
    }
    if (length > MAX_CALL_BYTES) return std::unexpected(oversize_refusal());
    if (fds == nullptr || handle < 0 || handle >= g_unix_fd_list_get_length(fds)) return unreadable();
    // The list hands out a duplicate, so this function must close `fd` whether or not the read
    // succeeds.
    const int fd = g_unix_fd_list_get(fds, handle, nullptr);
    if (fd < 0) return unreadable();
    std::string body;
    const bool read = read_memory_file(fd, length, body);
    close(fd);
    if (!read) return unreadable();
    return body;
}

std::optional<std::string> ascii_json(std::string_view json) {
    const std::size_t past_ascii = json::count_past_ascii(json);
    // Integer division: with fewer than 16 bytes, a single byte past ASCII already gives nullopt.
    if (past_ascii == 0 || past_ascii > json.size() / 16) return std::nullopt;
    constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    // Enough for the worst case, a two-byte character growing to six bytes: four more for two
    // counted bytes.
    out.reserve(json.size() + past_ascii * 4);
    const auto escape = [&](char32_t unit) {
        const char e[6] = {'\\',           'u', HEX[(unit >> 12) & 0xF], HEX[(unit >> 8) & 0xF], HEX[(unit >> 4) & 0xF],
                           HEX[unit & 0xF]};
        out.append(e, 6);
    };
    for (std::size_t at = 0; at < json.size();) {
        const std::size_t plain = json::next_past_ascii(json, at);
        out.append(json.substr(at, plain - at));
        if (plain == json.size()) break;
        const engine::text::Char ch = engine::text::decode(json, plain);
        if (ch.cp >= 0xD800 && ch.cp <= 0xDFFF) return std::nullopt;  // a byte that is no character
        if (ch.cp > 0xFFFF) {
            const char32_t v = ch.cp - 0x10000;
            escape(0xD800 + (v >> 10));
            escape(0xDC00 + (v & 0x3FF));
        } else {
            escape(ch.cp);
        }
        at = plain + ch.len;
    }
    return out;
}

}  // namespace quorvel::shell
