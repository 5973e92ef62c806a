/*
 * Checks the two steps from a suggested name to a download path. safe_file_name reduces the
 * suggestion to one name of limited length that stays in the folder. unique_download_path joins
 * folder and name and, while the path is taken, puts a number before the extension. Whether a path
 * is taken is asked of a function passed in, which answers here from a set, so no files are
 * needed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/download_name.hpp"

using namespace quorvel::shell;

namespace {

TEST(UniqueDownloadPath, FreeNameIsKept) {
    EXPECT_EQ(unique_download_path("/d", "card-1.png", [](const std::string&) { return false; }), "/d/card-1.png");
}

// Both card.png and card (1).png are taken, so the count goes on to 2. The folder ends in a slash
// here, which must not be doubled.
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

// The extension starts at the last dot: "a.tar" gets the number and ".gz" follows it.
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
// Only what follows the last slash or backslash is kept, then leading dots go. If nothing is left,
// as with "dir/" or "..", the name becomes "download".
INSTANTIATE_TEST_SUITE_P(Names, SafeName,
                         ::testing::Values(NameCase{"card.png", "card.png"}, NameCase{"../../etc/passwd", "passwd"},
                                           NameCase{"a\\b.png", "b.png"}, NameCase{"", "download"},
                                           NameCase{"..", "download"}, NameCase{".", "download"},
                                           NameCase{".hidden", "hidden"}, NameCase{"a\nb.png", "a_b.png"},
                                           NameCase{"卡片 1.png", "卡片 1.png"}, NameCase{"dir/", "download"}));

std::string repeat(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Takes the length of each character from the high bits of its first byte, and 0 for a byte that
// cannot start one. It checks only the shape of the sequences, which is enough to find a cut
// inside a character.
bool is_valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

TEST(SafeName, LongNamesAreCutAtACharacterKeepingTheExtension) {
    struct Case {
        std::string suggested;
        std::string ends_with;
    };
    // The characters in the first three titles take three bytes each, so putting "x" or "xy" in
    // front moves the cut to each possible place within a character.
    const std::vector<Case> cases = {
        {repeat("卡", 100) + ".png", ".png"},        // 300 bytes of title
        {"x" + repeat("卡", 100) + ".png", ".png"},  // the cut falls elsewhere in a character
        {"xy" + repeat("卡", 100) + ".png", ".png"},
        {repeat("a", 300), "a"},                           // no extension
        {repeat("标题", 60) + "." + repeat("e", 40), ""},  // too long to be an extension: cut as a name
        {"😀" + repeat("🎴", 70) + ".jpeg", ".jpeg"},
    };
    for (const auto& c : cases) {
        const std::string name = safe_file_name(c.suggested);
        EXPECT_LE(name.size(), MAX_FILE_NAME_BYTES) << c.suggested;
        // A character has at most four bytes, so backing up to its start loses at most three. A
        // shorter name would mean that more was cut than needed.
        EXPECT_GT(name.size(), MAX_FILE_NAME_BYTES - 4) << c.suggested;
        EXPECT_TRUE(name.ends_with(c.ends_with)) << name;
        EXPECT_TRUE(is_valid_utf8(name)) << name;
        // What stands before the extension must be the unchanged beginning of the suggestion.
        EXPECT_TRUE(c.suggested.starts_with(name.substr(0, name.size() - c.ends_with.size()))) << name;
    }
    // 251 letters and ".png" make 255 bytes, which pass without a cut.
    const std::string exact = repeat("a", 251) + ".png";
    EXPECT_EQ(safe_file_name(exact), exact);
}

TEST(UniqueDownloadPath, ANumberedNameStillFits) {
    // Adding " (1)" would make 258 bytes, more than the 255 that Linux file systems commonly
    // allow, so the title has to give way to the number.
    const std::string title = repeat("卡", 83) + "x.png";  // 254 bytes
    std::set<std::string> taken = {"/d/" + title};
    const std::string path = unique_download_path("/d", title, [&](const std::string& p) { return taken.contains(p); });
    const std::string name = path.substr(3);
    EXPECT_LE(name.size(), MAX_FILE_NAME_BYTES);
    EXPECT_TRUE(name.ends_with(" (1).png")) << name;
    EXPECT_TRUE(is_valid_utf8(name)) << name;
}

TEST(SafeName, ControlCharactersAnywhereBecomeUnderscores) {
    // Each control character gets its own underscore: two for the line break, three for tab, 0x01
    // and 0x7F.
    EXPECT_EQ(safe_file_name("第一张\r\n卡片\t\x01\x7f.png"), "第一张__卡片___.png");
}

}  // namespace
