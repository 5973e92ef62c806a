// The JSON layer: the reader's fault texts, the request body form, the page reply form and
// the depth checks.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace quorvel::json {
namespace {

using namespace std::literals;

// Both members are views, and the suite keeps its parameters until the tests run, so they must
// refer to string literals and not to temporaries.
struct RoundTrip {
    std::string_view input;
    std::string_view output;
};

class JsonBodyForm : public ::testing::TestWithParam<RoundTrip> {};

// Going through the parsed value shows what the reader drops or converts: blanks, key order, the
// spelling of numbers. The ASSERT must come before *v, which has nothing to give after a fault.
TEST_P(JsonBodyForm, WritesTheCompactSortedForm) {
    auto v = read_json_text(GetParam().input);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(write_json(*v), GetParam().output);
}

// A repeated key keeps its last value. Integers within 64 bits stay exact; 18446744073709551616 is
// one past the largest unsigned value, so it becomes a double. A double keeps a decimal point or
// an exponent, as 1e2 gives 100.0. Too small a number becomes a zero with its sign, while too
// large a one is a fault. In the last row ED cannot be followed by A0, so its three bytes give
// three replacements, whereas the cut E4 B8 gives one.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonBodyForm,
    ::testing::Values(
        RoundTrip{R"({"stream":true,"model":"m","messages":[]})", R"({"messages":[],"model":"m","stream":true})"},
        RoundTrip{R"( {"b":1,"a":{"d":[1,2],"c":null}} )", R"({"a":{"c":null,"d":[1,2]},"b":1})"},
        RoundTrip{R"({"a":1,"a":2})", R"({"a":2})"}, RoundTrip{"1.50", "1.5"}, RoundTrip{"1e2", "100.0"},
        RoundTrip{"-0", "-0.0"}, RoundTrip{"0", "0"}, RoundTrip{"-5", "-5"},
        RoundTrip{"18446744073709551615", "18446744073709551615"},
        RoundTrip{"-9223372036854775808", "-9223372036854775808"},
        RoundTrip{"18446744073709551616", "1.8446744073709552e19"}, RoundTrip{"1e100", "1e100"},
        RoundTrip{"1.5e-7", "1.5e-7"}, RoundTrip{"0.0001", "0.0001"},
        RoundTrip{"123456789012345678.0", "1.2345678901234568e17"}, RoundTrip{"1e15", "1000000000000000.0"},
        RoundTrip{"1e16", "1e16"}, RoundTrip{"1e-400", "0.0"}, RoundTrip{"-1e-400", "-0.0"},
        RoundTrip{"4.9e-324", "5e-324"},
        RoundTrip{R"("\u4e2d\/\"\\\b\f\n\r\t\u0001\u007f")", "\"中/\\\"\\\\\\b\\f\\n\\r\\t\\u0001\x7f\""},
        RoundTrip{R"("\ud83d\ude00")", "\"😀\""}, RoundTrip{R"(["x",true,false,null])", R"(["x",true,false,null])"},
        // Invalid UTF-8 in a string: each maximal ill-formed part becomes one U+FFFD.
        RoundTrip{"\"a\xFF\xE4\xB8\"", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        RoundTrip{"{\"\xC3\":\"\xED\xA0\x80\"}", "{\"\xEF\xBF\xBD\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"}));

// error is the whole message, place included, so a change of wording or of column counting breaks
// these cases. Inputs that hold a NUL need the sv suffix, since a plain literal would end at the
// first one.
struct Fault {
    std::string_view input;
    std::string_view error;
};

class JsonFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(JsonFaults, DescribeTheFaultWithLineAndColumn) {
    auto v = read_json_text(GetParam().input);
    ASSERT_FALSE(v.has_value()) << GetParam().input;
    EXPECT_EQ(v.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonFaults,
                         ::testing::Values(Fault{"", "EOF while parsing a value at line 1 column 0"},
                                           Fault{"   ", "EOF while parsing a value at line 1 column 3"},
                                           Fault{"{} x", "trailing characters at line 1 column 4"},
                                           Fault{"x", "expected value at line 1 column 1"},
                                           Fault{"[1,2", "EOF while parsing a list at line 1 column 4"},
                                           Fault{"[1 2]", "expected `,` or `]` at line 1 column 4"},
                                           Fault{"[1,]", "trailing comma at line 1 column 4"},
                                           Fault{"{\"a\" 1}", "expected `:` at line 1 column 6"},
                                           Fault{"{1:2}", "key must be a string at line 1 column 2"},
                                           Fault{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
                                           Fault{"\"abc", "EOF while parsing a string at line 1 column 4"},
                                           Fault{"tru", "EOF while parsing a value at line 1 column 3"},
                                           Fault{"trux", "expected ident at line 1 column 4"},
                                           Fault{"01", "invalid number at line 1 column 2"},
                                           Fault{"1e400", "number out of range at line 1 column 5"},
                                           Fault{"\"\\x\"", "invalid escape at line 1 column 3"},
                                           Fault{"{\n\"a\":\n}", "expected value at line 3 column 1"}));

// The place a fault names is where the offending token starts, whatever its length and
// whatever was read before it.
INSTANTIATE_TEST_SUITE_P(
    Places, JsonFaults,
    ::testing::Values(
        Fault{"[1 22]", "expected `,` or `]` at line 1 column 4"}, Fault{"[01]", "invalid number at line 1 column 3"},
        Fault{"-01", "invalid number at line 1 column 3"}, Fault{"[0-1]", "expected `,` or `]` at line 1 column 3"},
        Fault{"[true1]", "expected `,` or `]` at line 1 column 6"},
        Fault{"[nullx]", "expected `,` or `]` at line 1 column 6"},
        Fault{"[1 tx]", "expected `,` or `]` at line 1 column 4"},
        Fault{"[1 \"ab", "expected `,` or `]` at line 1 column 4"},
        Fault{"{\"a\" tx", "expected `:` at line 1 column 6"}, Fault{"1true", "trailing characters at line 1 column 2"},
        Fault{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        Fault{"[1,2]]", "trailing characters at line 1 column 6"},
        Fault{"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, JsonFaults,
    ::testing::Values(Fault{R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
                      Fault{R"("\ud800\x")", "unexpected end of hex escape at line 1 column 8"},
                      Fault{R"("\ud800\)", "unexpected end of hex escape at line 1 column 8"},
                      Fault{R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
                      Fault{R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
                      Fault{R"("\u12)", "EOF while parsing a string at line 1 column 5"},
                      Fault{R"("\u12x4")", "invalid escape at line 1 column 6"}));

// Bytes nlohmann treats in its own way: a byte-order mark, NUL, invalid UTF-8 (the column
// counts the bytes as given, not their replacements).
INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonFaults,
    ::testing::Values(Fault{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
                      Fault{"\xEF\xBF\xBD", "expected value at line 1 column 1"},  // EF that begins no mark
                      Fault{"\xEF\xBB", "expected value at line 1 column 1"},
                      Fault{"\xFF x", "expected value at line 1 column 1"},
                      Fault{"[\xEF\xBB\xBF]", "expected value at line 1 column 2"},
                      Fault{"5\0"sv, "trailing characters at line 1 column 2"},
                      Fault{"\"a\0\""sv,
                            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
                      Fault{"[1 \xFF]", "expected `,` or `]` at line 1 column 4"},
                      Fault{"[\"\xFF\xFF\xFF\",\xC3]", "expected value at line 1 column 8"},
                      Fault{"\"\xE4\xB8\" x", "trailing characters at line 1 column 6"},
                      Fault{"t\xFF", "expected ident at line 1 column 2"},
                      Fault{"[\"\xFF\", tx]", "expected ident at line 1 column 8"}));

TEST(JsonReader, Allows127LevelsAndRefusesThe128th) {
    const std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(read_json_text(ok).has_value());
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(read_json_text(deep).error(), "recursion limit exceeded at line 1 column 128");
    // Brackets inside strings are no levels; the column counts every byte before the opener.
    const std::string after = "[\"[[\xFF\"," + std::string(127, '[');
    // The prefix is seven bytes: an opener, a five-byte string and a comma. That opener is level
    // 1, so the 127th bracket of the run is level 128, at column 7 + 127 = 134. Counting the
    // brackets in the string would stop at 132; counting the invalid byte as its three-byte
    // replacement would give 136.
    EXPECT_EQ(read_json_text(after).error(), "recursion limit exceeded at line 1 column 134");
}

TEST(JsonReader, ReadsTheRightNumberKinds) {
    EXPECT_TRUE(read_json_text("5")->is_number_unsigned());
    EXPECT_TRUE(read_json_text("-5")->is_number_integer());
    EXPECT_TRUE(read_json_text("1.0")->is_number_float());
    EXPECT_TRUE(read_json_text("-0")->is_number_float());
    EXPECT_TRUE(std::signbit(read_json_text("-0")->get<double>()));
}

// Numbers in the request body form, against the page reply form of the same value.
TEST(JsonWriters, NumberForms) {
    struct Case {
        double value;
        std::string_view body;
        std::string_view reply;
    };
    // The two forms differ in where exponents start and how they look. write_json spells numbers
    // out below 1e16 and still does so at 1e-5; dump_json already uses an exponent at 1e15 and at
    // 2.5e-5, with a sign and at least two digits. So 1e-5 is 0.00001 in body and 1e-05 in reply.
    const Case cases[] = {
        {1e15, "1000000000000000.0", "1e+15"},
        {1e16, "1e16", "1e+16"},
        {9999999999999998.0, "9999999999999998.0", "9.999999999999998e+15"},
        {1e-5, "0.00001", "1e-05"},
        {2.5e-5, "0.000025", "2.5e-05"},
        {0.0001, "0.0001", "0.0001"},
        {123456.789, "123456.789", "123456.789"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308", "1.7976931348623157e+308"},
        {-1.5e-7, "-1.5e-7", "-1.5e-07"},
        {100.0, "100.0", "100.0"},
        {0.7, "0.7", "0.7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_json(Json(c.value)), c.body) << c.value;
        EXPECT_EQ(dump_json(Json(c.value)).value(), c.reply) << c.value;
    }
}

std::string nested(std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

// The limit itself is allowed. The object reaches level 4 at its innermost [], and "c" still
// passes because closers bring the level down again. The check does not ask for valid JSON: an
// empty text has depth 0 and passes a limit of 0.
TEST(CheckJsonDepth, AcceptsUpToTheLimit) {
    EXPECT_TRUE(check_json_depth(nested(MAX_JSON_DEPTH, '[', ']')));
    EXPECT_TRUE(check_json_depth(R"({"a":[{"b":[]}],"c":{}})", 4));
    EXPECT_TRUE(check_json_depth("", 0));
    EXPECT_TRUE(check_json_depth("5", 0));
}

TEST(CheckJsonDepth, RefusesDeeper) {
    EXPECT_FALSE(check_json_depth(nested(MAX_JSON_DEPTH + 1, '[', ']')));
    // These brackets open levels 1, 2, 3 and 4, so the innermost [] is one too many for a limit of
    // 3.
    EXPECT_FALSE(check_json_depth(R"({"a":[{"b":[]}]})", 3));
    // Unclosed openers count too: the parser would recurse before finding the error.
    EXPECT_FALSE(check_json_depth(std::string(100000, '[')));
}

TEST(CheckJsonDepth, BracketsInsideStringsDoNotCount) {
    // The escaped quote in the second string must not end it, or the four brackets after it would
    // count. The escaped backslash in the third must not hide the quote that closes it.
    EXPECT_TRUE(check_json_depth(R"(["[[[[", "\"[[[[", "{{{{\\"])", 1));
    // The first string is one escaped backslash and ends at the next quote, so the brackets after
    // it are real and reach level 3. Taking that quote as escaped would hide them and let the text
    // through.
    EXPECT_FALSE(check_json_depth(R"(["\\", [[]]])", 2));
}

// A string value is written by our own escaper; it must give the library's exact text.
TEST(DumpJson, StringsInTheLibrarysForm) {
    std::vector<std::string> texts = {"",     "plain",    "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80 \xC2\xB7",
                                      "\x7F", "</script>"};
    std::string every_ascii;
    for (int c = 0; c < 0x80; ++c) every_ascii.push_back(static_cast<char>(c));
    texts.push_back(every_ascii);
    std::string large;
    // The number grows from one digit to five, so the escapes and three-byte characters fall at
    // shifting offsets.
    for (int i = 0; i < 20000; ++i) large += "<p class=\"x\">\xE4\xB8\xAD\t\\" + std::to_string(i) + "\n";
    texts.push_back(large);
    for (const std::string& t : texts) {
        // Indent -1 with ensure_ascii false gives compact text with UTF-8 left raw. The library's
        // default handler throws on invalid UTF-8, so a text added to the list must be valid; the
        // invalid case is checked apart, against a fixed string.
        EXPECT_EQ(dump_json(OrderedJson(t)).value(), OrderedJson(t).dump(-1, ' ', false)) << t.substr(0, 40);
        EXPECT_EQ(dump_json(Json(t)).value(), Json(t).dump(-1, ' ', false)) << t.substr(0, 40);
    }
    // Bytes that are not UTF-8 become U+FFFD, as in strings inside objects.
    EXPECT_EQ(dump_json(OrderedJson(std::string("a\xFE"))).value(), "\"a\xEF\xBF\xBD\"");
}

// Objects and arrays are written by our own writer too; for valid UTF-8 it must give the
// library's exact text, whatever the values inside.
TEST(DumpJson, RecordsInTheLibrarysForm) {
    std::string html;
    for (int i = 0; i < 5000; ++i)
        html += "<section style=\"color:#333;\">\xE4\xB8\xAD\xE6\x96\x87 " + std::to_string(i) + "\n</section>";
    const OrderedJson cases[] = {
        OrderedJson::object(),
        OrderedJson::array(),
        OrderedJson{{"html", html},
                    {"errors", OrderedJson::array({"\xE9\x94\x99 \"a\"", "b\\c"})},
                    {"warnings", OrderedJson::array()},
                    {"leaf_count", 42}},
        OrderedJson{{"z", nullptr},
                    {"a", true},
                    {"m", false},
                    {"n", -7},
                    {"u", 18446744073709551615ull},
                    {"f", 2.5},
                    {"g", 1e100}},
        OrderedJson::array({1, "two",
                            OrderedJson::array({OrderedJson::object(), OrderedJson{{"k\x01\"", "\xF0\x9F\x98\x80"}}}),
                            nullptr}),
        OrderedJson{{"\xE9\x94\xAE", OrderedJson{{"inner", OrderedJson::array({"\t\r\n\b\f\x7F"})}}}},
    };
    for (const OrderedJson& c : cases) {
        EXPECT_EQ(dump_json(c).value(), c.dump(-1, ' ', false)) << c.dump().substr(0, 60);
        // Reading the text back into Json sorts the keys, so the same members go through the
        // writer in a second order and from the other object type.
        const Json unordered = Json::parse(c.dump());
        EXPECT_EQ(dump_json(unordered).value(), unordered.dump(-1, ' ', false)) << c.dump().substr(0, 60);
    }
}

TEST(DumpJson, CompactWithReplacement) {
    OrderedJson v{{"z", "\xE4\xB8\xAD"}, {"a", std::string("\xFE")}};
    auto text = dump_json(v);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"z\":\"\xE4\xB8\xAD\",\"a\":\"\xEF\xBF\xBD\"}");
}

TEST(DumpJson, InvalidKeysAreReplacedWhereTheyStand) {
    // Two keys that both become U+FFFD stay two members, in the value's own order.
    Json v = Json::object();
    v[std::string("\xFF")] = 1;
    v[std::string("\xFE")] = 2.5;
    v["a"] = std::string("x\xC3");
    // std::string compares bytes as unsigned, so the map order is a, FE, FF and not the order of
    // insertion. The values tell the two replaced keys apart: 2.5 belongs to FE and comes before
    // 1. Replacing the keys in a rebuilt object first would merge them into one member.
    EXPECT_EQ(dump_json(v).value(), "{\"a\":\"x\xEF\xBF\xBD\",\"\xEF\xBF\xBD\":2.5,\"\xEF\xBF\xBD\":1}");
    EXPECT_EQ(write_json(v), "{\"a\":\"x\xEF\xBF\xBD\",\"\xEF\xBF\xBD\":2.5,\"\xEF\xBF\xBD\":1}");
}

TEST(DumpJson, RefusesAValueNestedTooDeep) {
    Json deep = Json::array();
    // Starts at depth 1 with an empty array and wraps it MAX_JSON_DEPTH times, so the result is
    // exactly one level past the limit.
    for (std::size_t i = 0; i < MAX_JSON_DEPTH; ++i) deep = Json::array({std::move(deep)});
    EXPECT_FALSE(dump_json(deep));
}

TEST(DumpJsonString, EscapesAndReplaces) {
    // The result is the text itself, with its surrounding quotes.
    EXPECT_EQ(dump_json_string("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
    EXPECT_EQ(dump_json_string("\xC3"), "\"\xEF\xBF\xBD\"");
}

TEST(ParseErrorText, DropsTheLibraryPrefix) {
    try {
        const Json parsed = Json::parse("[1,");
        FAIL() << parsed.dump();
    } catch (const std::exception& e) {
        // The library puts its exception name and number in square brackets before this text, so
        // starts_with fails if they remain. nlohmann counts the end of the input as one more
        // character, so the three bytes of [1, fail at column 4.
        EXPECT_TRUE(parse_error_text(e).starts_with("parse error at line 1, column 4: syntax error"))
            << parse_error_text(e);
    }
}

}  // namespace
}  // namespace quorvel::json
