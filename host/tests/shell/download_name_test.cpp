#include <gtest/gtest.h>

#include <set>

#include "shell/download_name.hpp"

using namespace quorvel::shell;

namespace {

TEST(UniqueDownloadPath, FreeNameIsKept) {
    EXPECT_EQ(unique_download_path("/d", "card-1.png", [](const std::string&) { return false; }), "/d/card-1.png");
}

TEST(UniqueDownloadPath, TakenNamesGetANumberBeforeTheExtension) {
    std::set<std::string> taken = {"/d/card.png", "/d/card (1).png"};
    EXPECT_EQ(unique_download_path("/d/", "card.png", [&](const std::string& p) { return taken.contains(p); }),
              "/d/card (2).png");
}

TEST(UniqueDownloadPath, NoExtension) {
    std::set<std::string> taken = {"/d/notes"};
    EXPECT_EQ(unique_download_path("/d", "notes", [&](const std::string& p) { return taken.contains(p); }),
              "/d/notes (1)");
}

TEST(UniqueDownloadPath, DoubleExtensionKeepsTheLastOne) {
    std::set<std::string> taken = {"/d/a.tar.gz"};
    EXPECT_EQ(unique_download_path("/d", "a.tar.gz", [&](const std::string& p) { return taken.contains(p); }),
              "/d/a.tar (1).gz");
}

struct NameCase {
    const char* suggested;
    const char* safe;
};
class SafeName : public ::testing::TestWithParam<NameCase> {};
TEST_P(SafeName, StaysInTheFolder) { EXPECT_EQ(safe_file_name(GetParam().suggested), GetParam().safe); }
INSTANTIATE_TEST_SUITE_P(Names, SafeName,
                         ::testing::Values(NameCase{"card.png", "card.png"}, NameCase{"../../etc/passwd", "passwd"},
                                           NameCase{"a\\b.png", "b.png"}, NameCase{"", "download"},
                                           NameCase{"..", "download"}, NameCase{".", "download"},
                                           NameCase{".hidden", "hidden"}, NameCase{"a\nb.png", "a_b.png"},
                                           NameCase{"卡片 1.png", "卡片 1.png"}, NameCase{"dir/", "download"}));

}  // namespace
