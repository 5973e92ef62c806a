/*
 * Fills a buffer from getrandom and spells each byte as two hex digits, high half first, so 0x3f
 * gives "3f".
 */
#include "shell/random_hex.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvel::shell {

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        // The kernel may deliver fewer bytes than asked for, so each round requests only the rest,
        // written behind what has already arrived.
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "quorvel: no random bytes from the kernel: %s\n", std::strerror(errno));
            std::abort();
        }
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : raw) {
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

}  // namespace quorvel::shell
