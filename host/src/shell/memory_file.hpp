#pragma once
// Bytes handed between processes in anonymous memory files. Used by the host and by its web
// process extension alike, so it depends on nothing else.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::shell {

// A memory file holding the pieces one after another; its descriptor (close-on-exec), or why
// none could be made.
std::expected<int, std::string> memory_file(std::initializer_list<std::string_view> pieces);

// Reads `length` bytes from the start of the file behind `fd` into `out`; false when it is
// not a regular file, holds fewer bytes or cannot be read. The file is never mapped: a peer
// that shrinks it cannot fault the reader.
bool read_memory_file(int fd, std::uint64_t length, std::string& out);

}  // namespace quorvel::shell
