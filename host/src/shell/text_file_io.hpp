#pragma once
// Reading and writing the text files the user picked, with plain POSIX calls so that it can
// run on any thread: only regular files, reads capped, writes atomic and through symbolic
// links, the file's permissions kept.
#include <cstddef>
#include <expected>
#include <string>

namespace quorvel::shell {

// A generous cap for a text file the page opens (the page holds it whole in memory).
inline constexpr std::size_t MAX_TEXT_FILE_BYTES = 16u * 1024 * 1024;

// The whole file; an error text for what is not a regular file or is larger than `max_bytes`.
std::expected<std::string, std::string> read_text_file(const std::string& path,
                                                       std::size_t max_bytes = MAX_TEXT_FILE_BYTES);

// Replaces the contents of the file at `path`, or of the file a symbolic link there leads to,
// through a temporary file in the same folder renamed over it. An existing file keeps its mode;
// a new one gets the usual mode for new files (0666 less the umask).
std::expected<void, std::string> write_text_file(const std::string& path, std::string_view contents);

}  // namespace quorvel::shell
