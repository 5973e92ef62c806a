/*
 * Checks the way from a request address to served bytes: the address is cut to its path, the path
 * becomes a key, the key is tried with its fallbacks, and the Brotli stream found is unpacked.
 * Lookup tests build their own page, so none sees another's files. Damaged streams go in through
 * add_raw, as they stand. The last tests cover the order of policy hashes and the repair of text
 * that is not UTF-8.
 */
#include <gtest/gtest.h>

#include "assets/asset_source.hpp"
#include "assets/lookup.hpp"
#include "quorvel/engine/text.hpp"
#include "test_page.hpp"

using namespace quorvel::assets;
using namespace quorvel::assets::test_page;

namespace {

// Gives the fallbacks something to find: guide.html for a path without its extension,
// docs/index.html for a folder, and /index.html for a path that matches nothing else.
TestPage make_page() {
    TestPage page;
    page.add("/index.html", "<!doctype html><title>Q</title>");
    page.add("/assets/index-abc.css", "body{color:red}");
    page.add("/assets/index-abc.js", "console.log(1)");
    page.add("/flag-us.svg", "<svg id=us/>");
    page.add("/guide.html", "guide");
    page.add("/docs/index.html", "docs");
    page.add("/中文.txt", "zh");
    return page;
}

struct KeyCase {
    const char* path;
    const char* key;
};

class PathToKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PathToKey, MapsPath) { EXPECT_EQ(path_to_key(GetParam().path), GetParam().key); }

// Escapes are turned into bytes before the text is read as UTF-8, so the three escapes E4 B8 AD
// together give one character. An empty path and a single slash mean the index, but "//" does not:
// one slash goes from each end, and the leading slash put back leaves "/".
INSTANTIATE_TEST_SUITE_P(
    Rules, PathToKey,
    ::testing::Values(KeyCase{"", "/index.html"}, KeyCase{"/", "/index.html"}, KeyCase{"/index.html", "/index.html"},
                      KeyCase{"/assets/a.css/", "/assets/a.css"}, KeyCase{"assets/a.css", "/assets/a.css"},
                      KeyCase{"/flag%2Dus.svg", "/flag-us.svg"}, KeyCase{"/%E4%B8%AD%E6%96%87.txt", "/中文.txt"},
                      // only one trailing slash and one leading slash go
                      KeyCase{"//", "/"}, KeyCase{"//x", "/x"}, KeyCase{"/a//", "/a/"},
                      // a broken escape stays as written
                      KeyCase{"/a%2", "/a%2"}, KeyCase{"/a%zz", "/a%zz"},
                      // bytes that are not UTF-8 become U+FFFD
                      KeyCase{"/%FF.js", "/\xEF\xBF\xBD.js"}));

// An address with no path gives an empty string, which path_to_key then maps to the index. The
// query may follow the host directly, and a bare path without an origin is accepted too.
TEST(UriPath, DropsOriginQueryAndFragment) {
    EXPECT_EQ(uri_path("app://localhost/assets/a.css?v=1#top"), "/assets/a.css");
    EXPECT_EQ(uri_path("app://localhost"), "");
    EXPECT_EQ(uri_path("app://localhost?x"), "");
    EXPECT_EQ(uri_path("/index.html#x"), "/index.html");
}

// served_key is the key of the file that answers, which can differ from the key the path itself
// maps to.
struct FindCase {
    const char* path;
    const char* served_key;
};

class Find : public ::testing::TestWithParam<FindCase> {};

TEST_P(Find, ServesWithFallbacks) {
    TestPage page = make_page();
    auto served = find(page.files(), GetParam().path);
    // Stops here on failure, since reading served-> without a value is undefined. The error is
    // streamed only when the assertion fails, so it is not asked of a result that holds a file.
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->key, GetParam().served_key);
}

// "/docs" has neither a file of its own nor a docs.html, so the folder's index answers.
// "/settings" matches nothing and gets /index.html, and so does the absent script index-old.js: it
// is answered with the document, not with an error.
INSTANTIATE_TEST_SUITE_P(Fallbacks, Find,
                         ::testing::Values(FindCase{"/", "/index.html"}, FindCase{"", "/index.html"},
                                           FindCase{"/assets/index-abc.css/", "/assets/index-abc.css"},
                                           FindCase{"/flag%2Dus.svg", "/flag-us.svg"},
                                           FindCase{"/index", "/index.html"}, FindCase{"/guide", "/guide.html"},
                                           FindCase{"/docs", "/docs/index.html"},
                                           FindCase{"/docs/", "/docs/index.html"}, FindCase{"/settings", "/index.html"},
                                           FindCase{"/assets/index-old.js", "/index.html"}));

TEST(Find, ReturnsDecompressedBytes) {
    TestPage page = make_page();
    auto served = find(page.files(), "/assets/index-abc.css");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->bytes, "body{color:red}");
}

TEST(Find, DamagedStreamFallsBackToTheNextCandidate) {
    TestPage page;
    page.add("/index.html", "doc");
    std::string broken = brotli("body{}");
    // Half a stream starts correctly but ends before the decoder is done, while /b.css below is
    // wrong from the start. Both must count as damaged.
    broken.resize(broken.size() / 2);
    page.add_raw("/a.css", broken);
    page.add_raw("/b.css", "not brotli at all");
    auto files = page.files();
    EXPECT_FALSE(get(files, "/a.css").has_value());
    EXPECT_FALSE(get(files, "/b.css").has_value());
    // get reports a damaged file as no value, and find treats that like a missing file and goes on
    // to the index.
    auto served = find(files, "/a.css");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, "/index.html");
}

// The stream for "x" ends properly before the four extra bytes, so unpacking succeeds only if the
// input ends where the stream does.
TEST(Find, StreamWithTrailingGarbageIsDamaged) {
    TestPage page;
    page.add_raw("/a.css", brotli("x") + "junk");
    EXPECT_FALSE(get(page.files(), "/a.css").has_value());
}

// With no index the last fallback is gone too, and the error repeats the path that was asked for.
TEST(Find, WithoutIndexTheRequestFailsNamingThePath) {
    TestPage page;
    page.add("/a.css", "x");
    auto served = find(page.files(), "/nothing");
    ASSERT_FALSE(served.has_value());
    EXPECT_EQ(served.error(), "asset not found: /nothing");
}

TEST(Decompress, LargeFileGrowsPastTheWorkingBuffer) {
    std::string big;
    // Steps 15 letters at a time (a, p, e, ...), since 7919 leaves 15 when divided by 26. The
    // largest product, 199999 * 7919, still fits a 32-bit int. The text repeats every 26 letters,
    // so its stream is far shorter than the output and gives no hint of the final size.
    for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
    const std::string stream = brotli(big);
    auto out = decompress(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(stream.data()), stream.size()));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, big);
}

// An empty file still has a stream of its own, and unpacking it must give an empty string, not a
// failure.
TEST(Decompress, EmptyFile) {
    const std::string stream = brotli("");
    auto out = decompress(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(stream.data()), stream.size()));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "");
}

TEST(HashesFor, GlobalThenPageOwn) {
    TestPage page;
    page.global = {{PolicyHash::Script, "'sha256-g'"}};
    // Static storage keeps the array valid for any view of it held by the page.
    static const PolicyHash own[] = {{PolicyHash::Style, "'sha256-s'"}};
    page.per_page = {{"/index.html", own}};
    auto files = page.files();
    auto h = hashes_for(files, "/index.html");
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].source, "'sha256-g'");
    EXPECT_EQ(h[1].source, "'sha256-s'");
    EXPECT_EQ(hashes_for(files, "/other.html").size(), 1u);
}

// A sequence that starts well and is cut short counts as one bad part. In the surrogate and
// overlong cases the second byte may not follow the first, so each byte is replaced separately.
TEST(ValidUtf8, ReplacesEachIllFormedPart) {
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("abc"), "abc");
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("中文"), "中文");
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("a\xFF"
                                                   "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("\xE4\xB8"), "\xEF\xBF\xBD");  // cut short: one replacement
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("\xED\xA0\x80"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");                                        // surrogate
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(quorvel::engine::text::to_valid_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

}  // namespace
