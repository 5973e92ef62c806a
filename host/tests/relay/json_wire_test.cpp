// The JSON reader's fault texts and the request body form.
#include <gtest/gtest.h>

#include "relay/json_wire.hpp"

namespace quorvel::relay {
namespace {

// One row pairs a JSON text with the exact text the writer must give back for it. The two may
// differ on purpose: "1.50" has to come out as "1.5".
struct RoundTrip {
    const char* input;
    const char* output;
};

class JsonBodyForm : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JsonBodyForm, WritesTheCompactSortedForm) {
    // The read must be asserted first, because the next step dereferences the result; on failure
    // the reader's own fault text is printed.
    auto v = read_json_text(GetParam().input);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(write_json(*v), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JsonBodyForm,
    ::testing::Values(
        RoundTrip{R"({"stream":true,"model":"m","messages":[]})", R"({"messages":[],"model":"m","stream":true})"},
        RoundTrip{R"( {"b":1,"a":{"d":[1,2],"c":null}} )", R"({"a":{"c":null,"d":[1,2]},"b":1})"},
        RoundTrip{R"({"a":1,"a":2})", R"({"a":2})"},
        RoundTrip{"1.50", "1.5"}, RoundTrip{"1e2", "100.0"}, RoundTrip{"-0", "-0.0"}, RoundTrip{"0", "0"},
        RoundTrip{"-5", "-5"}, RoundTrip{"18446744073709551615", "18446744073709551615"},
        RoundTrip{"-9223372036854775808", "-9223372036854775808"},
        RoundTrip{"18446744073709551616", "1.8446744073709552e19"}, RoundTrip{"1e100", "1e100"},
        RoundTrip{"1.5e-7", "1.5e-7"}, RoundTrip{"0.0001", "0.0001"}, RoundTrip{"123456789012345678.0", "1.2345678901234568e17"},
        RoundTrip{"1e15", "1000000000000000.0"}, RoundTrip{"1e16", "1e16"}, RoundTrip{"1e-400", "0.0"},
        RoundTrip{R"("\u4e2d\/\"\\\b\f\n\r\t\u0001\u007f")", "\"中/\\\"\\\\\\b\\f\\n\\r\\t\\u0001\x7f\""},
        RoundTrip{R"("\ud83d\ude00")", "\"😀\""}, RoundTrip{R"(["x",true,false,null])", R"(["x",true,false,null])"}));

struct Fault {
    const char* input;
    const char* error;
};

class JsonFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(JsonFaults, DescribeTheFaultWithLineAndColumn) {
    auto v = read_json_text(GetParam().input);
    ASSERT_FALSE(v.has_value()) << GetParam().input;
    // The whole text is compared, so both the wording and the position are fixed by these rows.
    EXPECT_EQ(v.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonFaults,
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

// The fault falls on the 128th opening bracket itself, hence column 128, before a closing one is
// reached.
TEST(JsonReader, Allows127LevelsAndRefusesThe128th) {
    const std::string ok = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(read_json_text(ok).has_value());
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(read_json_text(deep).error(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, ReadsTheRightNumberKinds) {
    // The unsigned check is the narrower one, since is_number_integer also holds for unsigned
    // values.
    EXPECT_TRUE(read_json_text("5")->is_number_unsigned());
    EXPECT_TRUE(read_json_text("-5")->is_number_integer());
    EXPECT_TRUE(read_json_text("1.0")->is_number_float());
    // An integer has no negative zero, so "-0" must be kept as a double to be written back as
    // -0.0.
    EXPECT_TRUE(read_json_text("-0")->is_number_float());
}

}  // namespace
}  // namespace quorvel::relay
