#pragma once
// Where a page download is saved: the Downloads folder, under the suggested name made
// safe, with " (1)", " (2)" ... before the extension when the name is taken.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel::shell {

// The longest file name (in bytes) a Linux file system takes.
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;

// A bare file name from what the page suggested: no folders, no control characters, at most
// MAX_FILE_NAME_BYTES bytes (shortened at a character boundary, the extension kept), never
// empty, "." or "..".
std::string safe_file_name(std::string_view suggested);

std::string unique_download_path(std::string_view folder, std::string_view suggested,
                                 const std::function<bool(const std::string&)>& exists);

}  // namespace quorvel::shell
