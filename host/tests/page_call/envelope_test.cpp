/*
 * Checks the host side of the page's call bridge: reading a call message, judging the request that
 * carries it, writing replies and scripts, and classifying navigations. A request is judged by
 * method, origin and referrer in check_call_request, by key in check_call_key, and by the secret
 * inside its body in read_page_message, whose error message_refusal turns into a status.
 * page_script hands the page that secret and the address to call, and reply_envelope wraps the
 * answer. For plain JSON reading, the library's own parser is the standard to compare against.
 */
#include <gtest/gtest.h>

#include "page_call/envelope.hpp"
#include "page_call/navigation_rules.hpp"
#include "page_call/page_script.hpp"

using namespace quorvel::shell;
namespace bridge = quorvel::bridge;

namespace {

constexpr std::string_view SECRET = "0123456789abcdef";

TEST(ReadPageMessage, WithTheSecret) {
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":"list_themes","a":{"x":[1,2]}})", SECRET);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->command, "list_themes");
    EXPECT_EQ(m->args.dump(), R"({"x":[1,2]})");
}

// A message without a gives an empty object, not null, so a command can look up keys without first
// asking whether any were sent.
TEST(ReadPageMessage, MissingArgsAreAnEmptyObject) {
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":"list_themes"})", SECRET);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->args.is_object());
    EXPECT_TRUE(m->args.empty());
}

// Each parameter is a whole message text. The refusal reads the same whether the secret is
// missing, wrong or the JSON is broken, so it does not tell the sender which it was.
class Refused : public ::testing::TestWithParam<const char*> {};
TEST_P(Refused, WithoutTheSecret) {
    auto m = read_page_message(GetParam(), SECRET);
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error(), REFUSED_TEXT);
}
// Two near misses differ from the secret by the case of the last letter and by one missing
// character, so content and length must both match. The last message does carry the right secret,
// but the byte FF is not UTF-8, so the text fails as a whole and gets the same refusal.
INSTANTIATE_TEST_SUITE_P(Messages, Refused,
                         ::testing::Values(R"({"c":"list_themes","a":{}})", R"({"s":"","c":"list_themes"})",
                                           R"({"s":"0123456789abcdeF","c":"list_themes"})",
                                           R"({"s":"0123456789abcde","c":"list_themes"})",
                                           R"({"s":123,"c":"list_themes"})", R"(["0123456789abcdef"])", "null",
                                           "not json", "", "{\"s\":\"0123456789abcdef\",\"c\":\"\xFF\"}"));

// Both sides are empty and would compare equal, so an unset secret needs its own check.
TEST(ReadPageMessage, EmptySecretNeverMatches) {
    EXPECT_FALSE(read_page_message(R"({"s":"","c":"x"})", "").has_value());
}

// Once the secret is right the fault may be named, so the error has to differ from REFUSED_TEXT.
TEST(ReadPageMessage, CommandMustBeText) {
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":5})", SECRET);
    ASSERT_FALSE(m.has_value());
    EXPECT_NE(m.error(), REFUSED_TEXT);
}

// JSON.stringify writes half of a surrogate pair as a lone escape, which the library's parser
// rejects. The reader departs from the library here and puts U+FFFD (EF BF BD) in its place, so
// one cut emoji does not cost the page its call.
TEST(ReadPageMessage, LoneSurrogatesBecomeReplacementCharacters) {
    struct Case {
        const char* text;   // a JSON string body as JSON.stringify writes it
        const char* value;  // what the command reads
    };
    // Pairs are matched from the left: in d83d d83d de00 the first high half meets another high
    // and becomes U+FFFD, while the second joins de00 to give 0x10000 + 0x3D * 0x400 + 0x200 =
    // U+1F600, the bytes F0 9F 98 80. An escaped backslash must be consumed as one unit, or the
    // ud83d after it would be taken for an escape.
    const Case cases[] = {
        {R"(\ud83d)", "\xEF\xBF\xBD"},  // a high half alone (an emoji cut by slice)
        {R"(a\ude00b)",
         "a\xEF\xBF\xBD"
         "b"},                                    // a low half alone
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a proper pair stays
        {R"(\uD83D\uDE00\ud83d)", "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // two highs: the first is alone
        {R"(\\ud83d)", "\\ud83d"},                                  // an escaped backslash, no escape
        {R"(\u4e2d\"\ud800)", "中\"\xEF\xBF\xBD"},
        {R"(end\udbff)", "end\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string(R"({"s":"0123456789abcdef","c":"gzh_render","a":{"m":")") + c.text + "\"}}";
        auto m = read_page_message(text, SECRET);
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->args["m"].get<std::string>(), c.value) << c.text;
    }
    // Without the secret, a repaired text is still refused.
    EXPECT_EQ(read_page_message(R"({"s":"x","c":"a","a":{"m":"\ud83d"}})", SECRET).error(), REFUSED_TEXT);
}

// Balanced empty arrays: nested(3) is [[[]]].
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// With the object as level one, MAX_ARGS_DEPTH - 1 arrays inside it reach the limit exactly and
// pass, while MAX_ARGS_DEPTH arrays are one level too many.
TEST(ReadPageMessage, ArgsNestedTooDeepAreDroppedAndFlagged) {
    // The args object is the first level.
    auto ok = read_page_message(
        R"({"s":"0123456789abcdef","c":"weread_call","a":{"p":)" + nested(MAX_ARGS_DEPTH - 1) + "}}", SECRET);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(ok->too_deep);
    EXPECT_TRUE(ok->args["p"].is_array());
    // Past the limit the message still succeeds and keeps its command, but args are empty. Empty
    // args can also mean that none were sent, so a caller has to look at too_deep to tell the two
    // apart.
    for (int depth : {MAX_ARGS_DEPTH, 45000}) {
        auto deep =
            read_page_message(R"({"s":"0123456789abcdef","c":"weread_call","a":{"p":)" + nested(depth) + "}}", SECRET);
        ASSERT_TRUE(deep.has_value()) << depth;
        EXPECT_TRUE(deep->too_deep) << depth;
        EXPECT_EQ(deep->command, "weread_call");
        EXPECT_TRUE(deep->args.empty());
    }
    // A deep message without the secret is refused as any other.
    EXPECT_EQ(read_page_message(R"({"s":"x","c":"a","a":)" + nested(45000) + "}", SECRET).error(), REFUSED_TEXT);
}

// The number cases sit where the library changes type: 18446744073709551615 is the largest
// unsigned 64-bit value and one more becomes a float, as does one below -9223372036854775808.
// 1e-400 sinks to zero and is accepted, while 1e400 overflows and is refused. The raw bytes near
// the end are an overlong form, an encoded surrogate, a value above U+10FFFF, a cut character and
// a stray continuation byte.
TEST(ReadPageMessage, ArgsReadAsTheJsonLibraryReadsThem) {
    // Each args text is read as the library's own parser reads it: the same value, number
    // types included, or a refusal where it refuses.
    const char* const cases[] = {
        R"({})",
        R"({"a":1,"b":-1,"c":0,"d":-0,"e":1.5,"f":-2.5e-3,"g":1E2,"h":1e+2,"i":1e-400,"j":-0.0,"k":0.1})",
        R"({"big":18446744073709551615,"bigger":18446744073709551616,"low":-9223372036854775808,"lower":-9223372036854775809})",
        R"({"t":true,"f":false,"n":null,"x":[],"y":[1,[2,[3]],{"z":{}}]})",
        R"({"s":"plain","e":"\"\\\/\b\f\n\r\t","u":"\u4e2d\u00e9\u0041\u0000","p":"\ud83d\ude00"})",
        "{\"raw\":\"中文 é 😀\"}",
        " {\n\t\"a\" : [ 1 , 2 ] \r\n} ",
        R"({"k":1,"k":2})",
        R"({"":""})",
        // refused
        R"({"a":01})",
        R"({"a":1.})",
        R"({"a":.5})",
        R"({"a":+1})",
        R"({"a":1e})",
        R"({"a":-})",
        R"({"a":1e400})",
        R"({"a":tru})",
        R"({"a":nul})",
        R"({"a":[1,]})",
        R"({"a":1,})",
        R"({a:1})",
        R"({"a" 1})",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        "{\"a\":\"tab\there\"}",
        "{\"a\":\"\xC0\xAF\"}",
        "{\"a\":\"\xED\xA0\x80\"}",
        "{\"a\":\"\xF4\x90\x80\x80\"}",
        "{\"a\":\"\xE4\xB8\"}",
        "{\"a\":\"\x80\"}",
        R"({"a":"open)",
        R"({"a":[1)",
        "{\"a\":1} x",
    };
    for (const char* args : cases) {
        // The brace added here cannot complete an unfinished args text: {"a":[1 becomes {"a":[1}
        // and stays malformed.
        const std::string text = std::string(R"({"s":"0123456789abcdef","c":"gzh_render","a":)") + args + "}";
        const bridge::Json expected = bridge::Json::parse(args, nullptr, false);
        auto m = read_page_message(text, SECRET);
        if (expected.is_discarded()) {
            EXPECT_FALSE(m.has_value()) << args;
            continue;
        }
        ASSERT_TRUE(m.has_value()) << args;
        EXPECT_EQ(m->args, expected) << args;
        // Equality takes -0.0 for 0.0; the dump keeps the sign.
        EXPECT_EQ(m->args.dump(), expected.dump()) << args;
        // The library compares numbers by value across types, so 1 equals 1.0 and a changed number
        // type would slip through; this walk compares the types themselves. A lambda has no name
        // to call in its own body, so it receives itself as self.
        const auto types_match = [](const bridge::Json& a, const bridge::Json& b, auto& self) -> bool {
            // Equal sizes make the steps below enough: finding each key of a in b then rules out
            // extra keys in b, and an index valid in a is valid in b.
            if (a.type() != b.type() || a.size() != b.size()) return false;
            if (a.is_object()) {
                for (auto it = a.begin(); it != a.end(); ++it) {
                    if (!b.contains(it.key()) || !self(*it, b.at(it.key()), self)) return false;
                }
            } else if (a.is_array()) {
                for (std::size_t i = 0; i < a.size(); ++i) {
                    if (!self(a[i], b[i], self)) return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(types_match(m->args, expected, types_match)) << args;
    }
}

TEST(ReadPageMessage, LongTextsArriveWhole) {
    // Runs of plain text, escapes and multi-byte characters across a long string.
    std::string value;
    // Each turn adds 14 bytes to value and 25 to escaped, 280000 and 500000 in the end. 25 is one
    // more than a multiple of eight, so the pattern shifts by one byte within a word on each turn.
    std::string escaped;
    for (int i = 0; i < 20000; ++i) {
        value += "abc 中\"\n\\😀";
        escaped += R"(abc 中\"\n\\\ud83d\ude00)";
    }
    auto m = read_page_message(R"({"s":"0123456789abcdef","c":"gzh_render","a":{"html":")" + escaped + "\"}}", SECRET);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->args["html"].get<std::string>(), value);
}

TEST(ReadPageMessage, StringsReadAsTheLibraryReadsThemWhereverAPieceFalls) {
    // Plain runs are skipped eight bytes at a time: each escape, character past ASCII and
    // fault is read or refused as the library's parser does, at every place of a word.
    const char* const pieces[] = {
        R"(\")",
        R"(\\)",
        R"(\/)",
        R"(\n)",
        R"(\u4e2d)",
        R"(\ud83d\ude00)",
        "中",
        "é",
        "😀",
        "\x7F",
        "",
        // refused
        "\t",
        "\x01",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xE4\xB8",
        "\x80",
        "\xFF",
        R"(\x)",
        R"(\u12)",
        "\"",
    };
    for (const char* piece : pieces) {
        // 0 to 17 leading letters move the piece through every place of two eight-byte words and
        // into a third. The tails put the closing quote directly behind it, or leave less or more
        // than a word between them.
        for (std::size_t before = 0; before < 18; ++before) {
            for (std::size_t after : {0u, 1u, 7u, 9u}) {
                // The second member t shows that reading goes on at the right place once the
                // string has ended.
                const std::string args =
                    R"({"html":")" + std::string(before, 'a') + piece + std::string(after, 'b') + R"(","t":"x"})";
                const bridge::Json expected = bridge::Json::parse(args, nullptr, false);
                auto m = read_page_message(R"({"s":"0123456789abcdef","c":"gzh_render","a":)" + args + "}", SECRET);
                ASSERT_EQ(m.has_value(), !expected.is_discarded()) << args;
                if (m) {
                    ASSERT_EQ(m->args, expected) << args;
                }
            }
        }
    }
    const std::string huge(std::size_t{1} << 20, 'q');
    auto m =
        read_page_message(R"({"s":"0123456789abcdef","c":"gzh_render","a":{"html":")" + huge + R"(","e":""}})", SECRET);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->args["html"], huge);
    EXPECT_EQ(m->args["e"], "");
    // The secret stands before the point where the text breaks off, yet the refusal is the one for
    // a missing secret: a body has to parse to its end before its secret counts.
    EXPECT_EQ(read_page_message(R"({"s":"0123456789abcdef","c":"gzh_render","a":{"html":")" + huge, SECRET).error(),
              REFUSED_TEXT);
}

TEST(ReadPageMessage, ArgsTooDeepAreCheckedAsWell) {
    // A deep part is left out, but a fault in it still refuses the message.
    const std::string head = R"({"s":"0123456789abcdef","c":"weread_call","a":{"p":)";
    const std::string deep = std::string(600, '[');
    // In order: a trailing comma in the innermost array, closers of the wrong kind, one closer too
    // few, and a string left open that swallows the closers. Counting brackets alone would pass
    // the first, whose 600 openers meet 600 closers.
    for (const std::string& tail : {std::string("1,]") + std::string(599, ']'), std::string(600, '}'),
                                    std::string(599, ']'), std::string("\"open") + std::string(600, ']')}) {
        auto m = read_page_message(head + deep + tail + "}}", SECRET);
        EXPECT_FALSE(m.has_value()) << tail.substr(0, 8);
    }
    // Strings in the deep part may hold brackets, quotes and lone surrogates.
    auto ok = read_page_message(head + deep + R"("]}\"\ud83d")" + std::string(600, ']') + R"(,"q":1}})", SECRET);
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->too_deep);
    EXPECT_EQ(ok->command, "weread_call");
}

// The second field is already JSON text and goes in as it is, so a plain string has to come with
// its quotes. Empty text becomes null, since an envelope with nothing after "value": would not
// parse.
TEST(ReplyEnvelope, Forms) {
    EXPECT_EQ(reply_envelope({true, R"([{"id":"a"}])"}), R"({"ok":true,"value":[{"id":"a"}]})");
    EXPECT_EQ(reply_envelope({false, R"("请求地址格式无效")"}), R"({"ok":false,"value":"请求地址格式无效"})");
    EXPECT_EQ(reply_envelope({true, ""}), R"({"ok":true,"value":null})");
}

TEST(PageScript, CarriesTheSecretOnce) {
    const std::string s = page_script("feedbeef", "app://localhost", "app://localhost/__quorvel__/call");
    EXPECT_EQ(s.find("@SECRET@"), std::string::npos);
    const size_t at = s.find("\"feedbeef\"");
    ASSERT_NE(at, std::string::npos);
    // at is the opening quote and at + 1 the copy just found, so the search for a second copy
    // starts at at + 2.
    EXPECT_EQ(s.find("feedbeef", at + 2), std::string::npos);
}

// The placeholders must be gone and the values must stand as quoted JavaScript strings. A quote
// inside a value is escaped, or it would end the string early.
TEST(PageScript, NamesTheOriginAndTheCallAddressAsLiterals) {
    const std::string s = page_script("x", "app://localhost", "app://localhost/__quorvel__/call");
    EXPECT_EQ(s.find("@ORIGIN@"), std::string::npos);
    EXPECT_EQ(s.find("@CALL_URL@"), std::string::npos);
    EXPECT_NE(s.find("window.location.origin !== \"app://localhost\""), std::string::npos);
    EXPECT_NE(s.find("var callUrl = \"app://localhost/__quorvel__/call\";"), std::string::npos);
    EXPECT_NE(s.find("headers[\"X-Quorvel-Call\"] = secret;"), std::string::npos);
    // The extension's send function is taken and removed under its one name.
    EXPECT_EQ(s.find("@CARRIER@"), std::string::npos);
    EXPECT_NE(s.find("delete window[\"__QUORVEL_CARRIER__\"];"), std::string::npos);
    // A value holding a quote stays inside its string.
    const std::string odd = page_script("x", "a\"b", "c");
    EXPECT_NE(odd.find(R"("a\"b")"), std::string::npos) << odd.substr(0, 200);
}

// The flag is written as a bare true or false; in quotes, even false would count as true in
// JavaScript.
TEST(PageScript, TellsWhetherDrawingRunsOnTheProcessor) {
    for (const bool on : {false, true}) {
        const std::string s = page_script("x", "app://localhost", "app://localhost/__quorvel__/call", on);
        EXPECT_EQ(s.find("@DRAWS_ON_PROCESSOR@"), std::string::npos);
        EXPECT_NE(s.find(on ? "drawsOnProcessor: true" : "drawsOnProcessor: false"), std::string::npos) << on;
    }
}

// The method is judged before the headers: an empty method without a referrer gives 405, not 403.
// An origin may be absent, but a present one, even empty, must equal the page origin exactly. The
// referrer must begin with the page origin and a slash; a bare prefix test would let the host
// localhostx through.
TEST(CallRequest, OnlyPostsFromAPageDocument) {
    using Header = std::optional<std::string_view>;
    const Header none;
    const Header page = "app://localhost/index.html";
    struct Case {
        const char* method;
        Header origin;
        Header referer;
        int status;  // 0: accepted
    };
    const Case cases[] = {
        {"POST", none, page, 0},  // what the top frame sends
        {"POST", "app://localhost", page, 0},
        {"POST", none, "app://localhost/", 0},
        {"GET", none, page, 405},
        {"PUT", none, page, 405},
        {"post", none, page, 405},
        {"", none, none, 405},
        {"POST", "null", page, 403},  // a sandboxed frame
        {"POST", "null", "about:srcdoc", 403},
        {"POST", none, "about:srcdoc", 403},  // its no-cors request, or a same-origin srcdoc frame
        {"POST", none, none, 403},            // no referrer sent
        {"POST", "", page, 403},
        {"POST", "app://localhost.evil", page, 403},
        {"POST", none, "app://localhost.evil/x", 403},
        {"POST", none, "app://localhost", 403},
        {"POST", none, "app://localhostx/index.html", 403},
        {"POST", "http://localhost:1420", page, 403},
        {"POST", "APP://LOCALHOST", page, 403},
    };
    for (const auto& c : cases) {
        auto refusal = check_call_request(c.method, c.origin, c.referer, "app://localhost");
        const std::string label = std::string(c.method) + " " + std::string(c.origin.value_or("(none)")) + " " +
                                  std::string(c.referer.value_or("(none)"));
        EXPECT_EQ(refusal ? refusal->status : 0, c.status) << label;
        if (refusal && c.status == 403) {
            EXPECT_EQ(refusal->text, REFUSED_TEXT) << label;
        } else if (refusal) {
            EXPECT_EQ(refusal->text, "call refused: the bridge takes POST requests only") << label;
        }
    }
    // Without a page origin nothing is a page document.
    EXPECT_TRUE(check_call_request("POST", none, page, "").has_value());
}

// The key must match over its full length: the cases drop the first character, append one, or
// leave the key empty or absent.
TEST(CallRequest, KeyHeaderMustBeTheSecret) {
    const struct {
        std::optional<std::string_view> key;
        bool accepted;
    } cases[] = {
        {SECRET, true},
        {std::nullopt, false},
        {"", false},
        {std::string_view(SECRET).substr(1), false},
        {"0123456789abcdef0", false},
        {"guess", false},
    };
    for (const auto& c : cases) {
        const auto refusal = check_call_key(c.key, SECRET);
        EXPECT_EQ(!refusal.has_value(), c.accepted) << c.key.value_or("(none)");
        if (refusal) {
            EXPECT_EQ(refusal->status, 403);
            EXPECT_EQ(refusal->text, REFUSED_TEXT);
        }
    }
    // A run without a secret accepts no key, not even an empty one.
    EXPECT_TRUE(check_call_key("", "").has_value());
}

// message_refusal has just the error of read_page_message to go by, so a missing secret and a
// missing command must keep different texts to end up as 403 and 400.
TEST(CallRequest, RefusalsOfTheBody) {
    EXPECT_EQ(oversize_refusal().status, 413);
    EXPECT_EQ(oversize_refusal().text, "call refused: larger than 256 MB");
    // A body without the secret is a stranger's; one with it but no command is a bad request.
    const Refusal stranger = message_refusal(read_page_message("not json", SECRET).error());
    EXPECT_EQ(stranger.status, 403);
    EXPECT_EQ(stranger.text, REFUSED_TEXT);
    const Refusal nameless = message_refusal(read_page_message(R"({"s":"0123456789abcdef"})", SECRET).error());
    EXPECT_EQ(nameless.status, 400);
    EXPECT_EQ(nameless.text, "call without a command name");
}

// The name is encoded as a JavaScript string, while the payload is pasted as the JSON text it
// already is. The && makes the script do nothing where __QUORVEL_HOST__ is not set, instead of
// raising an error.
TEST(EventScript, JsonEncodesTheName) {
    EXPECT_EQ(event_script("llm-chunk-abc\"x", "\"hi\""),
              "window.__QUORVEL_HOST__&&window.__QUORVEL_HOST__.deliver(\"llm-chunk-abc\\\"x\",\"hi\");");
}

struct NavCase {
    const char* uri;
    NavigationKind kind;
    Navigation expected;
};
class Nav : public ::testing::TestWithParam<NavCase> {};
TEST_P(Nav, Classify) {
    EXPECT_EQ(classify_navigation(GetParam().uri, "app://localhost", GetParam().kind), GetParam().expected)
        << GetParam().uri;
}
using K = NavigationKind;
INSTANTIATE_TEST_SUITE_P(Rules, Nav,
                         ::testing::Values(NavCase{"app://localhost/index.html", K::Other, Navigation::Stay},
                                           NavCase{"app://localhost", K::Other, Navigation::Stay},
                                           NavCase{"app://localhost/#x", K::Link, Navigation::Stay},
                                           NavCase{"app://localhost/index.html", K::History, Navigation::Stay},
                                           NavCase{"app://localhost.evil/x", K::Other, Navigation::Refuse},
                                           NavCase{"app://other/index.html", K::Other, Navigation::Refuse},
                                           NavCase{"about:srcdoc", K::Other, Navigation::Stay},
                                           NavCase{"about:blank", K::Other, Navigation::Stay},
                                           // about: documents only as frame loads: a link, form or history step
                                           // could take the top frame there
                                           NavCase{"about:blank", K::Link, Navigation::Refuse},
                                           NavCase{"about:srcdoc", K::Link, Navigation::Refuse},
                                           NavCase{"about:blank", K::Form, Navigation::Refuse},
                                           NavCase{"about:blank", K::History, Navigation::Refuse},
                                           NavCase{"about:blank", K::NewWindow, Navigation::Refuse},
                                           NavCase{"about:blank#x", K::Other, Navigation::Refuse},
                                           // the page's own data is saved, never shown
                                           NavCase{"blob:app://localhost/1234", K::Other, Navigation::Download},
                                           NavCase{"blob:app://localhost/1234", K::Link, Navigation::Download},
                                           NavCase{"data:image/png;base64,iVBORw0KGgo=", K::Link, Navigation::Download},
                                           NavCase{"data:text/html,<p>x</p>", K::Other, Navigation::Download},
                                           NavCase{"blob:app://localhost.evil/1234", K::Link, Navigation::Refuse},
                                           NavCase{"blob:https://example.com/1234", K::Link, Navigation::Refuse},
                                           NavCase{"data:image/png;base64,iVBORw0KGgo=", K::NewWindow,
                                                   Navigation::Refuse},
                                           NavCase{"https://example.com/", K::Link, Navigation::OpenInBrowser},
                                           NavCase{"https://example.com/", K::NewWindow, Navigation::OpenInBrowser},
                                           NavCase{"https://example.com/", K::Other, Navigation::Refuse},
                                           NavCase{"http://example.com/", K::Link, Navigation::Refuse},
                                           NavCase{"file:///etc/passwd", K::Link, Navigation::Refuse},
                                           NavCase{"javascript:alert(1)", K::Link, Navigation::Refuse},
                                           NavCase{"app://localhost/index.html", K::NewWindow, Navigation::Refuse},
                                           NavCase{"https://", K::Link, Navigation::Refuse}));

// Stricter than classify_navigation: about:blank and about:srcdoc may stay there as Other but are
// refused as the top document, and an https page is refused rather than handed to the browser. An
// empty address is refused too.
TEST(TopDocument, OnlyThePageIsShown) {
    const std::pair<const char*, Navigation> cases[] = {
        {"app://localhost/index.html", Navigation::Stay},
        {"blob:app://localhost/6bf85844-4ddd", Navigation::Download},
        {"data:image/png;base64,iVBORw0KGgo=", Navigation::Download},
        {"about:blank", Navigation::Refuse},
        {"about:srcdoc", Navigation::Refuse},
        {"blob:app://other/1", Navigation::Refuse},
        {"https://example.com/", Navigation::Refuse},
        {"", Navigation::Refuse},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(classify_top_document(uri, "app://localhost"), expected) << uri;
}

}  // namespace
