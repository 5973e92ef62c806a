#pragma once
// Bytes handed between processes in anonymous memory files. Used by the host and by its web
// process extension alike, so it depends on nothing else.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::shell {

// A memory file holding the pieces one after another; its descriptor (close-on-exec), or why
// none could be made.
std::expected<int, std::string> memory_file(std::span<const std::string_view> pieces);
std::expected<int, std::string> memory_file(std::initializer_list<std::string_view> pieces);

// Reads `length` bytes from the start of the file behind `fd` into `out`; false when it is
// not a regular file, holds fewer bytes or cannot be read. The file is never mapped: a peer
// that shrinks it cannot fault the reader.
bool read_memory_file(int fd, std::uint64_t length, std::string& out);

// Makes the C allocator keep memory it gets back for reuse (up to tens of megabytes) instead
// of returning it to the system at once. A large call passes through several buffers of its
// size, and on a machine where a page fault is dear, faulting fresh pages in for them on every
// call costs more than all the copying. For the program's own process, called once at start.
void keep_freed_memory();

}  // namespace quorvel::shell
