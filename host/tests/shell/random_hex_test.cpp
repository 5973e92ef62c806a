/*
 * Checks that random bytes come out as lower-case hex of twice their number, with an empty text
 * for zero bytes.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/random_hex.hpp"

namespace quorvel::shell {
namespace {

TEST(RandomHex, GivesTwoLowerCaseHexDigitsPerByte) {
    for (std::size_t bytes : {0u, 1u, 6u, 32u, 300u}) {
        const std::string hex = random_hex(bytes);
        EXPECT_EQ(hex.size(), bytes * 2);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    }
}

// With 256 random bits per text, a repeat within 100 draws would mean a broken source, not chance.
TEST(RandomHex, DoesNotRepeatItself) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) seen.insert(random_hex(32));
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace quorvel::shell
