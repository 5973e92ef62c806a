/*
 * Checks the parsers for the version text and the development address, and the default settings of
 * the main window. Both parsers return whether the text was accepted and write the parts into the
 * struct passed in, so the tests assert success before reading it.
 */
#include <gtest/gtest.h>

#include "shell/context.hpp"

using namespace quorvel::shell;

namespace {

TEST(ParseSemver, Version) {
    SemVer v;
    ASSERT_TRUE(parse_semver(VERSION_TEXT, v));
    EXPECT_EQ(v.major, 0u);
    EXPECT_EQ(v.minor, 1u);
    EXPECT_EQ(v.patch, 1u);
}

class BadSemver : public ::testing::TestWithParam<const char*> {};
TEST_P(BadSemver, Refused) {
    SemVer v;
    EXPECT_FALSE(parse_semver(GetParam(), v));
}
// Exactly three plain numbers are accepted: a suffix, a missing or fourth part, a sign and a
// leading zero as in "01" are refused.
INSTANTIATE_TEST_SUITE_P(Forms, BadSemver,
                         ::testing::Values("", "0.1", "0.1.1-beta", "0.1.1+b", "01.1.1", "a.b.c", "0..1", "0.1.1.1",
                                           "-1.0.0"));

TEST(ParseUrl, DevelopmentAddress) {
    ParsedUrl u;
    ASSERT_TRUE(parse_url(DEV_URL, u));
    EXPECT_EQ(u.scheme, "http");
    EXPECT_EQ(u.host, "localhost");
    EXPECT_EQ(u.port, 1420u);
    EXPECT_EQ(u.path, "/");
}

// A scheme and a host are required, and the port must be a number that fits 16 bits: 99999 is
// above 65535.
TEST(ParseUrl, Refused) {
    ParsedUrl u;
    EXPECT_FALSE(parse_url("localhost:1420", u));
    EXPECT_FALSE(parse_url("http://:1420/", u));
    EXPECT_FALSE(parse_url("http://localhost:99999/", u));
    EXPECT_FALSE(parse_url("http://localhost:x/", u));
}

TEST(WindowConfig, MainWindow) {
    const WindowConfig w;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Quorvel");
    EXPECT_EQ(w.width, 1440);
    EXPECT_EQ(w.height, 1000);
    EXPECT_EQ(w.min_width, 900);
    EXPECT_EQ(w.min_height, 600);
    EXPECT_TRUE(w.centred);
    EXPECT_FALSE(w.decorated);
}

}  // namespace
