/*
 * Finds the extension's folder and unpacks a carried call, checking message type, document origin
 * and declared length before any byte of the body is read.
 */
#include "shell/carrier.hpp"

#include <unistd.h>

#include "shell/memory_file.hpp"

namespace quorvel::shell {

std::string carrier_directory(std::string_view program_path) {
    const std::size_t slash = program_path.rfind('/');
    // "/opt/bin/quorvel" gives "/opt/bin/../lib/quorvel"; a bare name starts from the current
    // folder.
    const std::string bin(slash == std::string_view::npos ? std::string_view(".") : program_path.substr(0, slash));
    return bin + "/../lib/quorvel";
}

std::expected<std::string, Refusal> read_carried_call(GVariant* parameters, GUnixFDList* fds,
                                                      std::string_view page_origin) {
    const auto unreadable = [] { return std::unexpected(Refusal{400, "call refused: its body could not be read"}); };
    // The type must be settled first, since g_variant_get requires a matching format.
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(CARRIER_CALL_TYPE))) {
        return unreadable();
    }
    const gchar* document = nullptr;
    gint32 handle = -1;
    guint64 length = 0;
    // "&s" borrows the string from `parameters`, so it is not freed here.
    g_variant_get(parameters, "(&sht)", &document, &handle, &length);
    // The document is named as a request's Referer would name it.
    if (auto refusal = check_call_request("POST", std::nullopt, std::string_view(document), page_origin)) {
        return std::unexpected(std::move(*refusal));
    }
    if (length > MAX_CALL_BYTES) return std::unexpected(oversize_refusal());
    // The handle is an index into the descriptor list, not a descriptor.
    if (fds == nullptr || handle < 0 || handle >= g_unix_fd_list_get_length(fds)) return unreadable();
    // This returns a duplicate, which must be closed here whether or not the read succeeds.
    const int fd = g_unix_fd_list_get(fds, handle, nullptr);
    if (fd < 0) return unreadable();
    std::string body;
    const bool read = read_memory_file(fd, length, body);
    close(fd);
    if (!read) return unreadable();
    return body;
}

}  // namespace quorvel::shell
