/*
 * Checks reading and writing text files on a real file system, with a fresh temporary folder for
 * each test. A write may change only the content: an existing file keeps its mode, symbolic links
 * stay links, and no helper file is left behind. Anything but a regular file is turned down with
 * an error that names the path, and reads have a size limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/text_file_io.hpp"

using namespace quorvel::shell;
namespace fs = std::filesystem;

namespace {

class TextFileIo : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X letters, so this must be a writable array.
        char tmpl[] = "/tmp/quorvel-textio-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static unsigned mode_of(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        // The mask keeps the permission, set-ID and sticky bits and drops the file type.
        return st.st_mode & 07777;
    }
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
        return n;
    }

    fs::path dir_;
};

TEST_F(TextFileIo, WritingKeepsTheModeAndLeavesNoTemporaryFile) {
    const std::string file = at("article.md");
    put(file, "old");
    // 0640 differs from the 0644 that a new file usually gets, so a replacement that did not take
    // over the mode would show.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(write_text_file(file, "# 新内容\n").has_value());
    EXPECT_EQ(slurp(file), "# 新内容\n");
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(TextFileIo, WritingThroughASymbolicLinkReplacesItsTarget) {
    fs::create_directory(dir_ / "real");
    const std::string real = at("real/notes.md");
    put(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    const std::string link = at("notes.md");
    // This target is relative, so it has to be resolved from the link's folder and not from the
    // working directory.
    fs::create_symlink("real/notes.md", link);
    const std::string link2 = at("notes-again.md");
    fs::create_symlink(link, link2);  // a chain of two links
    ASSERT_TRUE(write_text_file(link2, "through").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(link2));
    EXPECT_EQ(slurp(real), "through");
    EXPECT_EQ(mode_of(real), 0600u);
    // Counts in the target's own folder, where a leftover from replacing the file would lie.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator{}), 1);
}

TEST_F(TextFileIo, ANewFileGetsTheUsualModeAndADanglingLinkGetsItsTarget) {
    // A fixed mask makes the result predictable: 0666 without the bits of 022 is 0644. The mask
    // belongs to the whole process, hence the restore at the end.
    const mode_t mask = umask(022);
    const std::string file = at("new.md");
    ASSERT_TRUE(write_text_file(file, "x").has_value());
    EXPECT_EQ(mode_of(file), 0644u);
    const std::string link = at("later.md");
    fs::create_symlink("target.md", link);
    // The target does not exist yet, so the write has to create it and leave the link in place.
    ASSERT_TRUE(write_text_file(link, "y").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(at("target.md")), "y");
    umask(mask);
}

TEST_F(TextFileIo, OnlyRegularFilesAreReadOrWritten) {
    const std::string fifo = at("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Neither waits for a writer or reader at the other end.
    EXPECT_EQ(read_text_file(fifo).error(), "不是普通文件: " + fifo);
    EXPECT_EQ(write_text_file(fifo, "x").error(), "不是普通文件: " + fifo);
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(read_text_file(at("folder")).error(), "不是普通文件: " + at("folder"));
    EXPECT_EQ(write_text_file(at("folder"), "x").error(), "不是普通文件: " + at("folder"));
    const std::string link = at("to-pipe");
    fs::create_symlink("pipe", link);
    // The error names the link as given, not the pipe it leads to.
    EXPECT_EQ(write_text_file(link, "x").error(), "不是普通文件: " + link);
    const auto missing = read_text_file(at("missing.md"));
    ASSERT_FALSE(missing.has_value());
    // Only the start is compared, so the reason that follows may vary.
    EXPECT_TRUE(missing.error().starts_with("无法打开文件: " + at("missing.md"))) << missing.error();
    const auto no_folder = write_text_file(at("no/such/folder.md"), "x");
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_TRUE(no_folder.error().starts_with("无法写入文件: ")) << no_folder.error();
}

TEST_F(TextFileIo, ReadsAreCapped) {
    const std::string file = at("big.md");
    put(file, std::string(3 * 1024 * 1024, 'a'));
    // The limit is in bytes and inclusive: 3 MB is refused under a limit of 2 MB but read under
    // one of 3 MB. The message states the limit in units of 1024 * 1024 bytes, here 2.
    EXPECT_EQ(read_text_file(file, 2 * 1024 * 1024).error(), "文件超过 2 MB，无法打开: " + file);
    EXPECT_EQ(read_text_file(file, 3 * 1024 * 1024)->size(), 3u * 1024 * 1024);
    // An empty file is a valid one and gives an empty text, not an error.
    put(file, "");
    EXPECT_EQ(read_text_file(file).value(), "");
}

}  // namespace
