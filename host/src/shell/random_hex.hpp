#pragma once
// Random bytes from the kernel, written as lower-case hex: the per-run bridge secret and the
// names of temporary files.

#include <cstddef>
#include <string>

namespace quorvel::shell {

// `bytes` random bytes as 2 * `bytes` hex digits. Retries when interrupted; any other failure of
// the kernel's source ends the program rather than hand out predictable bytes.
std::string random_hex(std::size_t bytes);

}  // namespace quorvel::shell
