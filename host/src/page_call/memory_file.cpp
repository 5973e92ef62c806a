/*
 * Writes byte pieces into a new memory file and copies a stated length back out of one. The writer
 * returns an open descriptor that the caller must close; the reader leaves its descriptor open. A
 * separate allocator setting affects the whole process.
 */
#include "page_call/memory_file.hpp"

#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::shell {

std::expected<int, std::string> memory_file(std::initializer_list<std::string_view> pieces) {
    return memory_file(std::span<const std::string_view>(pieces.begin(), pieces.size()));
}

std::expected<int, std::string> memory_file(std::span<const std::string_view> pieces) {
    const int fd = memfd_create("quorvel-call", MFD_CLOEXEC);
    if (fd < 0) return std::unexpected(std::string("memfd_create: ") + std::strerror(errno));
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const ssize_t wrote = write(fd, piece.data(), piece.size());
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                // The text is built before close, which may overwrite errno.
                const std::string why = std::string("write: ") + std::strerror(errno);
                close(fd);
                return std::unexpected(why);
            }
            // A write may take only part of a piece; the loop sends the rest.
            piece.remove_prefix(static_cast<std::size_t>(wrote));
        }
    }
    return fd;
}

bool read_memory_file(int fd, std::uint64_t length, std::string& out) {
    struct stat st {};
    // Checked before the resize, so a false length cannot claim more memory than the file's size.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) < length) {
        return false;
    }
    try {
        out.resize(static_cast<std::size_t>(length));
    } catch (...) {
        return false;
    }
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Reads at explicit offsets, because writing left the descriptor's shared position at the
        // end.
        const ssize_t got = pread(fd, out.data() + filled, out.size() - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file shrank after fstat.
        if (got <= 0) return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

void keep_freed_memory() {
    // Buffers up to 32 MB come from the heap rather than from a mapping of their own (which is
    // unmapped when freed), and up to 64 MB free at the heap's top stays there.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace quorvel::shell
