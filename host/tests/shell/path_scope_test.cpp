/*
 * Checks that a path is let through only if that same path was allowed before. Both are brought to
 * one normal form and compared whole, so another spelling passes while a parent, child or sibling
 * does not. A scope starts empty, and each test fills its own. A refusal quotes the path as it was
 * asked for, not its normal form.
 */
#include <gtest/gtest.h>

#include "shell/path_scope.hpp"

using namespace quorvel::shell;

namespace {

TEST(PathScope, EmptyScopeRefusesEverything) {
    PathScope scope;
    auto r = scope.check("/home/u/a.md");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "forbidden path: /home/u/a.md");
}

TEST(PathScope, PickedPathIsAllowed) {
    PathScope scope;
    scope.allow("/home/u/a.md");
    auto r = scope.check("/home/u/a.md");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, "/home/u/a.md");
}

struct SameCase {
    const char* picked;
    const char* asked;
};
class SameFile : public ::testing::TestWithParam<SameCase> {};
// Both sides are normalised, as the last case shows by allowing the untidy form. In
// /home/x/../u/a.md the `..` removes x, which leaves /home/u/a.md.
TEST_P(SameFile, NormalisedPathsCompareEqual) {
    PathScope scope;
    scope.allow(GetParam().picked);
    EXPECT_TRUE(scope.check(GetParam().asked).has_value()) << GetParam().asked;
}
INSTANTIATE_TEST_SUITE_P(Forms, SameFile,
                         ::testing::Values(SameCase{"/home/u/a.md", "/home/u/./a.md"},
                                           SameCase{"/home/u/a.md", "/home//u/a.md"},
                                           SameCase{"/home/u/a.md", "/home/x/../u/a.md"},
                                           SameCase{"/home/u/./a.md", "/home/u/a.md"}));

class OtherFile : public ::testing::TestWithParam<const char*> {};
TEST_P(OtherFile, IsForbiddenWithThePathAsGiven) {
    PathScope scope;
    scope.allow("/home/u/a.md");
    auto r = scope.check(GetParam());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), std::string("forbidden path: ") + GetParam());
}
// The last case climbs up and down again: /home/u/b/../../u/b.md comes out as /home/u/b.md, which
// was not allowed. A.md shows that case counts.
INSTANTIATE_TEST_SUITE_P(Forms, OtherFile,
                         ::testing::Values("/home/u/A.md", "/home/u/a.md.bak", "/home/u", "/home/u/", "a.md",
                                           "home/u/a.md", "", "/home/u/a.md/x", "/home/u/b/../../u/b.md"));

TEST(PathScope, FolderPickDoesNotOpenItsFiles) {
    // Only exact paths are in scope: picking a file never grants its siblings.
    PathScope scope;
    scope.allow("/home/u/a.md");
    EXPECT_FALSE(scope.check("/home/u/b.md").has_value());
}

// Even the identical text is refused, since a relative path names a different file in each working
// directory.
TEST(PathScope, RelativePicksAreIgnored) {
    PathScope scope;
    scope.allow("a.md");
    EXPECT_FALSE(scope.check("a.md").has_value());
}

TEST(NormaliseAbsolute, Forms) {
    EXPECT_EQ(normalise_absolute("/a/b/../c/"), "/a/c");
    EXPECT_EQ(normalise_absolute("/"), "/");
    // The root has no parent, so `..` stays there.
    EXPECT_EQ(normalise_absolute("/.."), "/");
    EXPECT_FALSE(normalise_absolute("rel").has_value());
    // The length of 4 keeps the zero byte in the view. C file calls would end the path at that
    // byte and reach /a instead.
    EXPECT_FALSE(normalise_absolute(std::string_view("/a\0b", 4)).has_value());
}

}  // namespace
