// Runs the build-time generator over a small page folder and reads what it wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A temporary folder for one test, removed with everything in it at the end. The process number
// and test name keep parallel runs apart. The name is asked of the running test, so a Folder can
// only be made inside a test body.
struct Folder {
    fs::path root = fs::temp_directory_path() / ("embed-page-test-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() { fs::create_directories(root / "dist"); }
    ~Folder() { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& text) {
        // Opening a file for writing does not create its folders, so they come first.
        fs::create_directories((root / "dist" / rel).parent_path());
        std::ofstream(root / "dist" / rel, std::ios::binary) << text;
    }
    // Runs the generator through the command shell, from dist to out.cpp, with its error output
    // kept in err.txt. extra goes in unquoted, so callers quote the paths in it. Zero means
    // success; other values are a status from the system, not always the plain exit code.
    int run(std::string extra = "") {
        const std::string cmd = std::string(EMBED_PAGE_TOOL) + " '" + (root / "dist").string() + "' '" +
                                (root / "out.cpp").string() + "' " + extra + " 2>'" + (root / "err.txt").string() + "'";
        return std::system(cmd.c_str());
    }
    // A file that is absent reads as an empty string.
    std::string read(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(EmbedPage, EmbedsEveryFileKeyedByItsPath) {
    Folder f;
    f.write("index.html", "<!doctype html><script type=\"module\" src=\"/assets/index-x1.js\"></script>");
    f.write("assets/index-x1.js", "console.log(1)");
    f.write("assets/index-x1.css", "body{}");
    f.write("flag-cn.svg", "<svg/>");
    ASSERT_EQ(f.run(), 0) << f.read("err.txt");
    const std::string out = f.read("out.cpp");
    for (const char* key :
         {"\"/index.html\"", "\"/assets/index-x1.js\"", "\"/assets/index-x1.css\"", "\"/flag-cn.svg\""}) {
        // The text after the key matters: /index.html also appears in the table of hashes, and
        // only the entry with the file's bytes may count.
        EXPECT_EQ(count(out, std::string("{") + key + ", std::span<const unsigned char>"), 1u) << key;
    }
    // The document has no inline script: its own hash list is empty, and there are no global hashes.
    EXPECT_NE(out.find("{\"/index.html\", std::span<const PolicyHash>{}}"), std::string::npos);
    // The one script tag loads a file through src, so there is nothing inline to hash.
    EXPECT_EQ(out.find("'sha256-"), std::string::npos);
}

TEST(EmbedPage, HashesInlineScriptsOfEachPage) {
    Folder f;
    // Four tags, three of them inline: the capital SCRIPT with a src is skipped, while data-src is
    // not src, so that script counts as inline.
    f.write(
        "index.html",
        "<script>alert(1)</script><SCRIPT src=\"/a.js\"></SCRIPT><script type=\"module\">\n  window.x = 1;\n</script>"
        "<script data-src=\"x\">alert(1)</script>");
    f.write("a.js", "x");
    ASSERT_EQ(f.run(), 0) << f.read("err.txt");
    const std::string out = f.read("out.cpp");
    EXPECT_EQ(count(out, "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"), 2u);  // alert(1), twice
    // A hash covers the exact text between the tags, here with its line breaks and leading spaces.
    EXPECT_EQ(count(out, "'sha256-71QSeJao7s9f8QkiGAobKfw51kYcHKHfLxA3M+VbI04='"), 1u);
}

TEST(EmbedPage, GlobalScriptsAreHashedIntoTheGlobalList) {
    Folder f;
    f.write("index.html", "<p>x</p>");
    std::ofstream(f.root / "shim.js") << "alert(1)";
    ASSERT_EQ(f.run("--global-script '" + (f.root / "shim.js").string() + "'"), 0) << f.read("err.txt");
    const std::string out = f.read("out.cpp");
    // The script has the same text as the inline one in the test above, so the same hash is
    // expected, but in the list for all pages.
    EXPECT_NE(out.find("constexpr PolicyHash GLOBAL[] = {\n    {PolicyHash::Script, "
                       "\"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='\"},"),
              std::string::npos);
}

TEST(EmbedPage, MissingPageBuildFailsWithAClearMessage) {
    Folder f;
    // The dist folder exists but is empty, so it is the missing index that stops the run.
    EXPECT_NE(f.run(), 0);
    EXPECT_NE(f.read("err.txt").find("index.html is missing: build the page first"), std::string::npos);
    // A failed run must leave no table behind that a build could go on to compile.
    EXPECT_FALSE(fs::exists(f.root / "out.cpp"));
}

// 32 * 32 pixels of 4 bytes are 4096 bytes; the 100 bytes tried first are refused.
TEST(EmbedPage, IconMustBe32By32Rgba) {
    Folder f;
    f.write("index.html", "x");
    std::ofstream(f.root / "icon.rgba") << std::string(100, 'x');
    EXPECT_NE(f.run("--icon '" + (f.root / "icon.rgba").string() + "'"), 0);
    std::ofstream(f.root / "icon.rgba", std::ios::trunc) << std::string(4096, '\x7f');
    ASSERT_EQ(f.run("--icon '" + (f.root / "icon.rgba").string() + "'"), 0) << f.read("err.txt");
    EXPECT_NE(f.read("out.cpp").find("return std::span<const unsigned char>(ICON);"), std::string::npos);
}

// The build compiles and links the table anew whenever the file changes: the same page must
// leave it untouched, and any change to the page must still reach it.
TEST(EmbedPage, RewritesTheTableOnlyWhenItsTextChanges) {
    Folder f;
    f.write("index.html", "<p>one</p>");
    ASSERT_EQ(f.run(), 0) << f.read("err.txt");
    const fs::path out = f.root / "out.cpp";
    // Moves the file time back an hour, so that a rewrite shows even where file times are coarse.
    const auto long_ago = fs::last_write_time(out) - std::chrono::hours(1);
    fs::last_write_time(out, long_ago);

    f.write("index.html", "<p>one</p>");  // written again, the same bytes
    ASSERT_EQ(f.run(), 0) << f.read("err.txt");
    EXPECT_EQ(fs::last_write_time(out), long_ago);
    // No temporary file may be left beside the table when nothing changed.
    EXPECT_FALSE(fs::exists(f.root / "out.cpp.tmp"));

    const std::string before = f.read("out.cpp");
    f.write("index.html", "<p>two</p>");
    ASSERT_EQ(f.run(), 0) << f.read("err.txt");
    // The time shows that the table was written again, and the text below that the new page
    // reached it.
    EXPECT_NE(fs::last_write_time(out), long_ago);
    EXPECT_NE(f.read("out.cpp"), before);
}

}  // namespace
