/*
 * Checks the content type found for a file from its key and its bytes. The cases fix an order of
 * precedence: .svg is decided by name, otherwise a known signature in the bytes beats the
 * extension, and without one the extension decides. One parameterised test runs both tables.
 */
#include <gtest/gtest.h>

#include "assets/mime.hpp"

using quorvel::assets::mime_type;

namespace {

struct MimeCase {
    const char* key;
    // A std::string and not a char pointer, because some signatures contain zero bytes.
    std::string bytes;
    const char* type;
};

class Mime : public ::testing::TestWithParam<MimeCase> {};

TEST_P(Mime, Type) { EXPECT_EQ(mime_type(GetParam().key, GetParam().bytes), GetParam().type); }

// A key with no extension or an unknown one gives text/html, while .bin has a type of its own. In
// /dir.v2/file the dot belongs to the folder and must not be taken for the start of an extension.
// Empty content is allowed and leaves the name to decide.
INSTANTIATE_TEST_SUITE_P(
    ByExtension, Mime,
    ::testing::Values(MimeCase{"/index.html", "<!doctype html>", "text/html"},
                      MimeCase{"/assets/index-x.js", "console.log(1)", "text/javascript"},
                      MimeCase{"/a.mjs", "export {}", "text/javascript"},
                      MimeCase{"/assets/index-x.css", "body{}", "text/css"}, MimeCase{"/a.less", "", "text/css"},
                      MimeCase{"/a.sass", "", "text/css"}, MimeCase{"/a.styl", "", "text/css"},
                      MimeCase{"/a.csv", "a,b", "text/csv"}, MimeCase{"/a.json", "{}", "application/json"},
                      MimeCase{"/a.jsonld", "{}", "application/ld+json"},
                      MimeCase{"/a.rtf", "{\\rtf", "application/rtf"}, MimeCase{"/a.txt", "hi", "text/plain"},
                      MimeCase{"/a.bin", "hi", "application/octet-stream"},
                      MimeCase{"/a.ico", "", "image/vnd.microsoft.icon"}, MimeCase{"/a.mp4", "", "video/mp4"},
                      MimeCase{"/README", "x", "text/html"}, MimeCase{"/a.unknown", "x", "text/html"},
                      MimeCase{"/dir.v2/file", "x", "text/html"}));

// The explicit lengths keep zero bytes, at which a plain literal would end. The WebP case has 4
// bytes of RIFF, 4 of size and 8 of "WEBPVP8 ", 16 in all, so its second marker is found at offset
// 8.
INSTANTIATE_TEST_SUITE_P(SvgAndSignatures, Mime,
                         ::testing::Values(MimeCase{"/quorvel.svg", "<svg/>", "image/svg+xml"},
                                           // .svg decides by name even when the bytes look like something else
                                           MimeCase{"/odd.svg", std::string("\x89PNG\r\n\x1A\n", 8), "image/svg+xml"},
                                           MimeCase{"/pic.js", std::string("\x89PNG\r\n\x1A\n....", 12), "image/png"},
                                           MimeCase{"/pic", std::string("\xFF\xD8\xFF\xE0", 4), "image/jpeg"},
                                           MimeCase{"/anim.bin", "GIF89a....", "image/gif"},
                                           MimeCase{"/w", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
                                           MimeCase{"/f.woff2", "wOF2....", "font/woff2"},
                                           MimeCase{"/f.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"}));

}  // namespace
