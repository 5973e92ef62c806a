// Status texts, reply text decoding, lossy UTF-8 (whole and streamed), Base64 and the
// transport error wording.
#include <gtest/gtest.h>

#include "relay/base64.hpp"
#include "relay/reply_text.hpp"
#include "relay/transport_error.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {
namespace {

// The phrase must come from a table keyed by the number, and a number without a registered phrase
// gets the placeholder, as 306 and the informally used 509 do. 413 and 422 expect the older
// wording; the current HTTP standard says "Content" in both phrases, so a newer table would break
// these lines.
TEST(StatusText, UsesTheRegisteredPhraseNeverTheServers) {
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(200), "200 OK");
    EXPECT_EQ(status_text(302), "302 Found");
    EXPECT_EQ(status_text(413), "413 Payload Too Large");
    EXPECT_EQ(status_text(414), "414 URI Too Long");
    EXPECT_EQ(status_text(418), "418 I'm a teapot");
    EXPECT_EQ(status_text(422), "422 Unprocessable Entity");
    EXPECT_EQ(status_text(429), "429 Too Many Requests");
    EXPECT_EQ(status_text(511), "511 Network Authentication Required");
    EXPECT_EQ(status_text(599), "599 <unknown status code>");
    EXPECT_EQ(status_text(306), "306 <unknown status code>");
    EXPECT_EQ(status_text(509), "509 <unknown status code>");
}

TEST(DecodeReplyText, ByteOrderMarkWinsOverTheCharset) {
    EXPECT_EQ(decode_reply_text("\xEF\xBB\xBFok", "text/plain; charset=gbk"), "ok");
    // The length is passed because the text holds NUL bytes; a plain literal would end after "o".
    // The mark FF FE selects little-endian UTF-16 and FE FF big-endian, and neither mark shows up
    // in the result.
    EXPECT_EQ(decode_reply_text(std::string("\xFF\xFEo\0k\0", 6), std::nullopt), "ok");
    EXPECT_EQ(decode_reply_text(std::string("\xFE\xFF\0o\0k", 6), std::nullopt), "ok");
}

TEST(DecodeReplyText, FollowsTheCharsetLabel) {
    // "中文" in GBK.
    EXPECT_EQ(decode_reply_text("\xD6\xD0\xCE\xC4", "text/html; charset=gbk"), "中文");
    // The label may be quoted and in capitals, with no space after the semicolon.
    EXPECT_EQ(decode_reply_text("\xD6\xD0\xCE\xC4", "text/html;charset=\"GB2312\""), "中文");
    EXPECT_EQ(decode_reply_text("caf\xE9", "text/plain; charset=iso-8859-1"), "café");
    EXPECT_EQ(decode_reply_text("\x82\xA0", "text/plain; charset=shift_jis"), "あ");
    // With no byte order mark, the utf-16 label is read as little-endian: 6F 00 is "o".
    EXPECT_EQ(decode_reply_text(std::string("o\0k\0", 4), "text/plain; charset=utf-16"), "ok");
}

TEST(DecodeReplyText, FallsBackToUtf8) {
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(decode_reply_text("a\xFF"
                                "b",
                                std::nullopt),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(decode_reply_text("中", "text/plain; charset=no-such-label"), "中");
    // When the media type itself does not parse, its charset parameter is ignored, even though gbk
    // is a known label.
    EXPECT_EQ(decode_reply_text("中", "not a media type; charset=gbk"), "中");
    EXPECT_EQ(decode_reply_text("中", "text/plain"), "中");
    // The stray byte makes the label unknown, so the GBK bytes are read as UTF-8. D6 and D0 are
    // both lead bytes without a continuation, which gives two replacement characters.
    EXPECT_EQ(decode_reply_text("\xD6\xD0", "text/plain; charset=gbk\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// One replacement stands for the longest prefix that could still have become a character. E4 B8 is
// such a prefix and gives one. C0 can never start a character and ED cannot be followed by A0, so
// in those cases each byte is replaced separately.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
    EXPECT_EQ(engine::text::to_valid_utf8("ab"), "ab");
    EXPECT_EQ(engine::text::to_valid_utf8("\xE4\xB8"), "\xEF\xBF\xBD");  // truncated 3-byte sequence
    EXPECT_EQ(engine::text::to_valid_utf8("\xE4\xB8"
                                          "A"),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(engine::text::to_valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
    EXPECT_EQ(engine::text::to_valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(engine::text::to_valid_utf8("\xF0\x9F\x98\x80"), "😀");
}

TEST(Utf8StreamDecoder, CarriesASplitCharacterIntoTheNextPiece) {
    Utf8StreamDecoder d;
    // E4 opens a three-byte character, so it is held back. B8 leaves it incomplete and the second
    // feed returns nothing; AD completes E4 B8 AD, which is "中".
    EXPECT_EQ(d.feed("a\xE4"), "a");
    EXPECT_EQ(d.feed("\xB8"), "");
    EXPECT_EQ(d.feed("\xAD"
                     "b"),
              "中b");
    EXPECT_EQ(d.finish(), "");
}

TEST(Utf8StreamDecoder, StillReplacesBytesThatCanNeverFormACharacter) {
    Utf8StreamDecoder d;
    // FF is replaced at once since no later byte could complete it, while E4 B8 is held because
    // the next piece might.
    EXPECT_EQ(d.feed("\xFF"
                     "a\xE4\xB8"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(d.feed("x"),
              "\xEF\xBF\xBD"
              "x");  // the held bytes did not continue
    EXPECT_EQ(d.feed("\xF0\x9F"), "");
    EXPECT_EQ(d.finish(), "\xEF\xBF\xBD");  // the stream ended inside a character
}

TEST(FirstChars, CountsScalarValuesNotBytes) {
    // Two characters here are six bytes; a cut by bytes could split one. A limit beyond the length
    // returns the whole text.
    EXPECT_EQ(first_chars("中文字", 2), "中文");
    EXPECT_EQ(first_chars("ab", 5), "ab");
    EXPECT_EQ(first_chars("", 3), "");
}

TEST(IsBlank, UsesUnicodeWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \t\n"));
    EXPECT_TRUE(is_blank("\xE3\x80\x80"));  // ideographic space
    EXPECT_FALSE(is_blank(" k "));
}

TEST(Base64, RoundTrips) {
    // Lengths zero to six cover each remainder modulo three, and so each amount of padding.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar", "\xFF\x00\x10"}) {
        auto back = base64_decode(base64_encode(s));
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, s);
    }
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
}

struct Base64Fault {
    const char* input;
    const char* error;
};

class Base64Decode : public ::testing::TestWithParam<Base64Fault> {};

// The wording is compared in full. Symbols are reported as decimal byte values (10 is a newline,
// 61 is "=") and offsets count from zero.
TEST_P(Base64Decode, DescribesTheFault) {
    auto r = base64_decode(GetParam().input);
    ASSERT_FALSE(r.has_value()) << GetParam().input;
    EXPECT_EQ(r.error(), GetParam().error);
}

// A last symbol is refused when its unused bits are not zero. In "Zh==" the "h" has value 33,
// binary 100001, but a single output byte uses only its top two bits, so the low 0001 is an error.
// In "Zm9=" the "9" is 61, binary 111101, and the low 01 is left over. Five symbols leave one
// over, whose six bits cannot make a byte, hence the length error.
INSTANTIATE_TEST_SUITE_P(Faults, Base64Decode,
                         ::testing::Values(Base64Fault{"Zm9v\nYmFy", "Invalid symbol 10, offset 4."},
                                           Base64Fault{"Zm9vYmFy\n", "Invalid symbol 10, offset 8."},
                                           Base64Fault{"Zm 9v", "Invalid symbol 32, offset 2."},
                                           Base64Fault{"Zm9v,YmFy", "Invalid symbol 44, offset 4."},
                                           Base64Fault{"Zm=vYmFy", "Invalid symbol 61, offset 2."},
                                           Base64Fault{"Zm8", "Invalid padding"}, Base64Fault{"Zg", "Invalid padding"},
                                           Base64Fault{"Zg=", "Invalid padding"},
                                           Base64Fault{"Zm9vY", "Invalid input length: 5"},
                                           Base64Fault{"Zh==", "Invalid last symbol 104, offset 1."},
                                           Base64Fault{"Zm9=", "Invalid last symbol 57, offset 2."}));

TEST(DescribeRequestError, KindWordThenTextThenNewCauses) {
    TransportError e;
    e.connect = true;
    e.text = "A";
    // "A" repeats the text and the second "B" repeats a cause, so both are dropped and the
    // first-seen order stays.
    e.causes = {"B", "A", "C", "B"};
    EXPECT_EQ(describe_request_error(e), "连接失败: A -> B -> C");
    // connect is still set here, so this shows that timeout wins when both flags are on. With
    // neither flag, as in the last case, the general word is used.
    e.timeout = true;
    EXPECT_EQ(describe_request_error(e), "请求超时: A -> B -> C");
    TransportError plain;
    plain.text = "builder error";
    EXPECT_EQ(describe_request_error(plain), "请求失败: builder error");
}

}  // namespace
}  // namespace quorvel::relay
