/*
 * Checks how JSON becomes typed records and how records become JSON again. The readers take a
 * parsed value, either an object with named keys or an array with the fields by position, and
 * return the record or an error text that gives the path to the fault. The image reply is also
 * tested from its raw body, because repeated keys and a byte-order mark can only be judged on the
 * text. Most tests start from one good sample, change a single thing and compare the exact
 * message, so a change of wording in a reader has to be made here as well.
 */
#include <gtest/gtest.h>

#include "wire/records.hpp"

namespace quorvel::bridge {
namespace {

// Holds 21 keys, and the array below and sample_theme() carry the same values. Change all three
// together, along with the text expected by the writer test.
const char* const THEME_OBJECT = R"({
  "id":"t-1","name":"T","primary":"#111","light_bg":"#222","light_tag":"#333","dark_text":"#444",
  "title_color":"#555","h1_font_size":22,"h1_font_weight":700,"h2_font_size":18,"h2_font_weight":600,
  "h3_font_size":16,"h3_font_weight":500,"body_font_size":15,"list_font_size":14,"quote_font_size":13,
  "tip_font_size":12,"body_color":"#666","rule_color":"#777","underline_css":"u","minimal":true})";

// Position alone decides the field here, so the order must follow the keys of the object above: 22
// at index 7 is h1_font_size.
const char* const THEME_ARRAY =
    R"(["t-1","T","#111","#222","#333","#444","#555",22,700,18,600,16,500,15,14,13,12,"#666","#777","u",true])";

// No two values of the same type are equal, so a reader or writer that swaps two fields cannot
// pass the comparison.
ThemeMeta sample_theme() {
    // The look first (its fields in wire order), then id and name.
    return ThemeMeta{
        {"#111", "#222", "#333", "#444", "#555", 22, 700, 18, 600, 16, 500, 15, 14, 13, 12, "#666", "#777", "u", true},
        "t-1",
        "T"};
}

// Replaces the key if the sample has it and adds it otherwise, so the helper serves both for wrong
// values and for unknown keys. It parses a fresh copy each time, so no test sees another's change.
Json theme_with(const char* key, Json value) {
    Json j = Json::parse(THEME_OBJECT);
    j[key] = std::move(value);
    return j;
}

TEST(ThemeMetaReader, ObjectAndArrayFormsReadAlike) {
    auto a = read_theme_meta(Json::parse(THEME_OBJECT));
    auto b = read_theme_meta(Json::parse(THEME_ARRAY));
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(*a, sample_theme());
    EXPECT_EQ(*b, sample_theme());
}

TEST(ThemeMetaReader, UnknownKeysAreIgnored) {
    // The value is a string that fits no number or flag: an unknown key is skipped without a look
    // at its type.
    auto a = read_theme_meta(theme_with("style_index", "whatever"));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, sample_theme());
}

struct ScalarCase {
    const char* value;  // JSON text of h1_font_size
    int expected;       // -1: an error
    // Compared as the whole message; left empty where a number is expected.
    const char* error;
};

class U16Rule : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(U16Rule, OnlyIntegersInRange) {
    // The value goes through the parser because the rule depends on how the number is written: 16
    // arrives as an integer, 16.0 as a floating point number.
    auto r = read_theme_meta(theme_with("h1_font_size", Json::parse(GetParam().value)));
    // Zero is a valid result, so only a negative value can mark an expected error.
    if (GetParam().expected >= 0) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->h1_font_size, GetParam().expected);
    } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), GetParam().error);
    }
}

// The range ends are 0 and 65535, with -1 and 65536 as the first values outside. A number out of
// range is an invalid value, while a fraction or exponent makes it an invalid type even if it is
// whole. The message shows the parsed number and not its spelling, so 1.6e1 and 16e0 both appear
// as 16.0. The largest unsigned 64-bit integer must be printed in full, not wrapped to a negative
// number or cut down to 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, U16Rule,
    ::testing::Values(ScalarCase{"16", 16, ""}, ScalarCase{"0", 0, ""}, ScalarCase{"65535", 65535, ""},
                      ScalarCase{"-0", 0, ""},
                      ScalarCase{"16.5", -1, "field `h1_font_size`: invalid type: floating point `16.5`, expected u16"},
                      ScalarCase{"16.0", -1, "field `h1_font_size`: invalid type: floating point `16.0`, expected u16"},
                      ScalarCase{"1.6e1", -1,
                                 "field `h1_font_size`: invalid type: floating point `16.0`, expected u16"},
                      ScalarCase{"16e0", -1, "field `h1_font_size`: invalid type: floating point `16.0`, expected u16"},
                      ScalarCase{"-1", -1, "field `h1_font_size`: invalid value: integer `-1`, expected u16"},
                      ScalarCase{"65536", -1, "field `h1_font_size`: invalid value: integer `65536`, expected u16"},
                      ScalarCase{"70000", -1, "field `h1_font_size`: invalid value: integer `70000`, expected u16"},
                      ScalarCase{"18446744073709551615", -1,
                                 "field `h1_font_size`: invalid value: integer `18446744073709551615`, expected u16"},
                      ScalarCase{R"("16")", -1, "field `h1_font_size`: invalid type: string, expected u16"},
                      ScalarCase{"true", -1, "field `h1_font_size`: invalid type: boolean `true`, expected u16"},
                      ScalarCase{"null", -1, "field `h1_font_size`: invalid type: null, expected u16"}));

TEST(ThemeMetaReader, TextOnlyFromStrings) {
    // Only the start and end of the message are compared, since the middle names the type that was
    // found and differs for each value.
    for (const char* v : {"1", "true", "null", "[]", "{}"}) {
        auto r = read_theme_meta(theme_with("primary", Json::parse(v)));
        ASSERT_FALSE(r) << v;
        EXPECT_TRUE(r.error().starts_with("field `primary`: invalid type: ")) << r.error();
        EXPECT_TRUE(r.error().ends_with(", expected a string")) << r.error();
    }
}

TEST(ThemeMetaReader, BooleanOnlyFromTrueOrFalse) {
    // The number 1 does not count as true; there is no conversion between numbers and flags.
    auto r = read_theme_meta(theme_with("minimal", 1));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "field `minimal`: invalid type: integer `1`, expected a boolean");
}

TEST(ThemeMetaReader, MissingKeyIsNamed) {
    Json j = Json::parse(THEME_OBJECT);
    j.erase("underline_css");
    EXPECT_EQ(read_theme_meta(j).error(), "missing field `underline_css`");
}

TEST(ThemeMetaReader, ArrayOfWrongLengthAndOtherTypesFail) {
    Json a = Json::parse(THEME_ARRAY);
    // Drops the last element, `minimal`, leaving 20. The array form reports the length and not the
    // missing field, because a short array does not tell which field was left out.
    a.erase(a.size() - 1);
    EXPECT_EQ(read_theme_meta(a).error(), "invalid length 20, expected struct ThemeMeta with 21 elements");
    a = Json::parse(THEME_ARRAY);
    a.push_back(1);
    EXPECT_EQ(read_theme_meta(a).error(), "invalid length 22, expected struct ThemeMeta with 21 elements");
    // A value that is neither object nor array is refused with the record's name and without an
    // element count.
    EXPECT_EQ(read_theme_meta(Json("x")).error(), "invalid type: string, expected struct ThemeMeta");
    EXPECT_EQ(read_theme_meta(Json(nullptr)).error(), "invalid type: null, expected struct ThemeMeta");
}

// Leaves out theme_override, the one optional key, so the tests below can add it in the form they
// need.
Json render_args() {
    return Json::parse(R"({"markdown":"# Hi","theme_id":"t-1","keyword_mode":"ai","author":"A","bio":"B",
      "fullwidth_punct":true,"auto_number":false,"toc":true,"ai_keywords":["k1","k2"]})");
}

TEST(GzhRenderArgsReader, ReadsEveryField) {
    auto r = read_gzh_render_args(render_args());
    ASSERT_TRUE(r) << r.error();
    // The three flags are true, false, true, so auto_number mistaken for a neighbour would show.
    // The last member is empty because the sample has no override.
    EXPECT_EQ(*r, (GzhRenderArgs{"# Hi", "t-1", "ai", "A", "B", true, false, true, {"k1", "k2"}, std::nullopt}));
}

TEST(GzhRenderArgsReader, OverrideAbsentOrNullIsNone) {
    Json j = render_args();
    // An explicit null reads like a missing key. The missing case is covered by the test above,
    // which expects an empty override.
    j["theme_override"] = nullptr;
    auto r = read_gzh_render_args(j);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->theme_override);
}

TEST(GzhRenderArgsReader, OverrideIsAThemeMetaInEitherForm) {
    // The outer record stays an object while the override takes both forms, so the form is chosen
    // anew at each level.
    for (const char* o : {THEME_OBJECT, THEME_ARRAY}) {
        Json j = render_args();
        j["theme_override"] = Json::parse(o);
        auto r = read_gzh_render_args(j);
        ASSERT_TRUE(r) << r.error();
        ASSERT_TRUE(r->theme_override);
        EXPECT_EQ(*r->theme_override, sample_theme());
    }
}

TEST(GzhRenderArgsReader, FaultInsideOverrideNamesBothKeys) {
    Json j = render_args();
    // Each level puts its own key in front of the inner error, so the text reads from the outside
    // in: first theme_override, then h1_font_size.
    j["theme_override"] = theme_with("h1_font_size", 16.5);
    EXPECT_EQ(read_gzh_render_args(j).error(),
              "field `theme_override`: field `h1_font_size`: invalid type: floating point `16.5`, expected u16");
    j["theme_override"] = "dark";
    EXPECT_EQ(read_gzh_render_args(j).error(),
              "field `theme_override`: invalid type: string, expected struct ThemeMeta");
}

TEST(GzhRenderArgsReader, MissingRequiredKeyIsNamed) {
    for (const char* key : {"markdown", "theme_id", "keyword_mode", "author", "bio", "fullwidth_punct", "auto_number",
                            "toc", "ai_keywords"}) {
        // A fresh copy for each round keeps exactly one key missing. The list leaves out
        // theme_override, whose absence is no error.
        Json j = render_args();
        j.erase(key);
        EXPECT_EQ(read_gzh_render_args(j).error(), std::string("missing field `") + key + "`");
    }
}

TEST(GzhRenderArgsReader, UnknownKeyIsIgnored) {
    Json j = render_args();
    // The braces build a JSON array, so the ignored value is a nested one.
    j["extra_option"] = {1, 2};
    auto r = read_gzh_render_args(j);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, *read_gzh_render_args(render_args()));
}

TEST(GzhRenderArgsReader, KeywordListHoldsOnlyStrings) {
    Json j = render_args();
    j["ai_keywords"] = Json::parse(R"(["a", 2])");
    // Elements are counted from 0, so the number 2, second in the list, is element 1. One wrong
    // element fails the whole list; it is not skipped.
    EXPECT_EQ(read_gzh_render_args(j).error(),
              "field `ai_keywords`: element 1: invalid type: integer `2`, expected a string");
    j["ai_keywords"] = "a";
    // A single string is not taken as a list of one keyword.
    EXPECT_EQ(read_gzh_render_args(j).error(), "field `ai_keywords`: invalid type: string, expected a sequence");
}

TEST(GzhRenderArgsReader, ArrayFormNeedsExactlyTen) {
    // The closing null stands for the override. Unlike the object form, the array form must give a
    // place to the optional field too.
    auto ten = Json::parse(R"(["# Hi","t-1","ai","A","B",true,false,true,["k1","k2"],null])");
    auto r = read_gzh_render_args(ten);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, *read_gzh_render_args(render_args()));
    auto nine = ten;
    // Removes that null. The nine required fields are all still there, yet the array is refused.
    nine.erase(9);
    EXPECT_EQ(read_gzh_render_args(nine).error(), "invalid length 9, expected struct GzhRenderArgs with 10 elements");
    auto eleven = ten;
    eleven.push_back(nullptr);
    EXPECT_EQ(read_gzh_render_args(eleven).error(),
              "invalid length 11, expected struct GzhRenderArgs with 10 elements");
}

TEST(GzhRenderArgsReader, OtherTypesNameTheRecord) {
    EXPECT_EQ(read_gzh_render_args(Json(3)).error(), "invalid type: integer `3`, expected struct GzhRenderArgs");
    EXPECT_EQ(read_gzh_render_args(Json(true)).error(), "invalid type: boolean `true`, expected struct GzhRenderArgs");
}

TEST(LumoraPlanArgsReader, ObjectAndArrayFormsReadAlike) {
    auto o = read_lumora_plan_args(
        Json::parse(R"({"category":"lifestyle","density":0.2,"prefer_swiss":false,"title":"T"})"));
    auto a = read_lumora_plan_args(Json::parse(R"(["lifestyle",0.2,false,"T"])"));
    ASSERT_TRUE(o) << o.error();
    ASSERT_TRUE(a) << a.error();
    // The parsed 0.2 must be narrowed to exactly the same float as the literal 0.2f, since the
    // records are compared for equality.
    EXPECT_EQ(*o, (LumoraPlanArgs{"lifestyle", 0.2f, false, "T"}));
    EXPECT_EQ(*a, *o);
}

struct DensityCase {
    const char* json;
    float expected;
};

class DensityRule : public ::testing::TestWithParam<DensityCase> {};

// Compares with exact equality, not a tolerance, so a result one step away from the nearest float
// fails.
TEST_P(DensityRule, AnyNumberToNearestFloat) {
    auto r = read_lumora_plan_args(Json::parse(
        std::string(R"({"category":"x","prefer_swiss":true,"title":"","density":)") + GetParam().json + "}"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->density, GetParam().expected);
}

// Unlike the u16 fields, density takes integers, exponents and negative numbers alike. 16777217 is
// 2^24 + 1, which a float cannot hold; it lies halfway between two floats and rounds to the even
// one, 16777216.
INSTANTIATE_TEST_SUITE_P(Cases, DensityRule,
                         ::testing::Values(DensityCase{"1", 1.0f}, DensityCase{"0", 0.0f}, DensityCase{"-2", -2.0f},
                                           DensityCase{"0.1", 0.1f}, DensityCase{"0.35", 0.35f},
                                           DensityCase{"1e-1", 0.1f}, DensityCase{"16777217", 16777216.0f}));

TEST(LumoraPlanArgsReader, DensityFromAStringFails) {
    auto r = read_lumora_plan_args(Json::parse(R"({"category":"x","density":"0.2","prefer_swiss":false,"title":"T"})"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "field `density`: invalid type: string, expected f32");
}

TEST(LumoraPlanArgsReader, WrongCountAndMissingKey) {
    EXPECT_EQ(read_lumora_plan_args(Json::parse(R"(["lifestyle",0.2,false])")).error(),
              "invalid length 3, expected struct LumoraPlanArgs with 4 elements");
    EXPECT_EQ(read_lumora_plan_args(Json::parse(R"({"category":"x","density":1,"title":"T"})")).error(),
              "missing field `prefer_swiss`");
    // In the array form the fault is still reported under the field's name, not its index. Null is
    // no number, and density is not optional.
    EXPECT_EQ(read_lumora_plan_args(Json::parse(R"(["lifestyle",null,false,"T"])")).error(),
              "field `density`: invalid type: null, expected f32");
}

TEST(ImageEditReader, EmptyListAndAbsentFields) {
    auto r = read_image_edit_response(Json::parse(R"({"data":[]})"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->data.empty());
    // Both fields of an entry may be missing or null, even together: `{}` is read as an entry with
    // neither and is not dropped from the list.
    r = read_image_edit_response(Json::parse(R"({"data":[{}, {"b64_json":null,"url":"u"}, {"b64_json":"QQ=="}]})"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->data.size(), 3u);
    EXPECT_EQ(r->data[0], (ImageEditData{}));
    EXPECT_EQ(r->data[1], (ImageEditData{std::nullopt, "u"}));
    EXPECT_EQ(r->data[2], (ImageEditData{"QQ==", std::nullopt}));
}

TEST(ImageEditReader, ArrayForms) {
    // The outer array is the response with its single field, the next is the data list, and the
    // innermost is one entry by position. The second entry is an object, so forms may be mixed
    // within one list.
    auto r = read_image_edit_response(Json::parse(R"([[["QQ==",null],{"url":"u"}]])"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->data.size(), 2u);
    EXPECT_EQ(r->data[0], (ImageEditData{"QQ==", std::nullopt}));
    EXPECT_EQ(r->data[1], (ImageEditData{std::nullopt, "u"}));
    EXPECT_EQ(read_image_edit_data(Json::parse(R"(["a"])")).error(),
              "invalid length 1, expected struct ImageEditData with 2 elements");
    EXPECT_EQ(read_image_edit_response(Json::parse(R"([])")).error(),
              "invalid length 0, expected struct ImageEditResponse with 1 elements");
}

TEST(ImageEditReader, Failures) {
    EXPECT_EQ(read_image_edit_response(Json::parse(R"({"created":1})")).error(), "missing field `data`");
    // A null list is an error, unlike an empty one, which reads as no images.
    EXPECT_EQ(read_image_edit_response(Json::parse(R"({"data":null})")).error(),
              "field `data`: invalid type: null, expected a sequence");
    // The first entry is good, so the index 1 shows that the path names the entry at fault.
    EXPECT_EQ(read_image_edit_response(Json::parse(R"({"data":[{"url":"u"},{"b64_json":5}]})")).error(),
              "field `data`: element 1: field `b64_json`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(read_image_edit_response(Json::parse(R"({"data":["u"]})")).error(),
              "field `data`: element 0: invalid type: string, expected struct ImageEditData");
}

struct BodyCase {
    const char* body;
    // Searched for as a part of the message, so parser details around it may vary. `images` is not
    // looked at when this is set.
    const char* error;  // nullptr: reads, with `images` entries
    std::size_t images;
};

class ImageReplyBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ImageReplyBody, WholeBodyRules) {
    // Takes the raw text, since a parsed value no longer shows repeated keys, text after the end
    // or a leading byte-order mark.
    auto r = parse_image_edit_response(GetParam().body);
    if (!GetParam().error) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->data.size(), GetParam().images);
    } else {
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(GetParam().error), std::string::npos) << r.error();
    }
}

// Repeated keys are judged for each object by itself. In the case with two entries, `url` occurs
// in both and is fine, but `b64_json` occurs twice in the second and is refused. A `data` repeated
// inside `meta` does not clash with the outer one. White space around the body is accepted, while
// a body of white space alone is a parse error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageReplyBody,
    ::testing::Values(BodyCase{R"({"data":[{"b64_json":"QQ=="}]})", nullptr, 1},
                      BodyCase{" \r\n\t{\"data\":[]} \n\t ", nullptr, 0},
                      BodyCase{R"({"created":1,"data":[{"url":"u","revised_prompt":"p"}],"usage":{}})", nullptr, 1},
                      // Repeated keys the records do not know are ignored, wherever they are.
                      BodyCase{R"({"x":1,"x":2,"data":[{"extra":1,"extra":2}]})", nullptr, 1},
                      BodyCase{R"({"meta":{"data":1,"data":2},"data":[]})", nullptr, 0},
                      BodyCase{R"({"data":[{"nested":{"url":"a","url":"b"}}]})", nullptr, 1},
                      BodyCase{R"({"data":[],"data":[]})", "duplicate field `data`", 0},
                      BodyCase{R"({"data":[{"url":"a","url":"b"}]})", "duplicate field `url`", 0},
                      BodyCase{R"({"data":[{"url":"a"},{"b64_json":"x","url":null,"b64_json":"y"}]})",
                               "duplicate field `b64_json`", 0},
                      BodyCase{R"({"data":[]} x)", "parse error", 0},
                      BodyCase{R"({"data":[]}{"data":[]})", "parse error", 0}, BodyCase{"", "parse error", 0},
                      BodyCase{"   ", "parse error", 0}, BodyCase{"\xEF\xBB\xBF{\"data\":[]}", "byte-order mark", 0},
                      BodyCase{"{\"data\":[{\"url\":\"\xFF\"}]}", "parse error", 0},
                      BodyCase{R"({"data":null})", "expected a sequence", 0},
                      BodyCase{R"({"error":{"message":"quota"}})", "missing field `data`", 0},
                      BodyCase{R"({"data":[{"b64_json":1}]})", "field `b64_json`", 0}));

TEST(ImageReplyBody, DeepNestingIsRefusedNotCrashed) {
    // The deep value sits under a key the record does not know, so depth must be checked for the
    // whole body and not just for the fields that are read.
    std::string body = "{\"data\":[],\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    auto r = parse_image_edit_response(body);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("嵌套过深"), std::string::npos) << r.error();
}

TEST(Writers, ThemeMetaInDeclaredOrder) {
    // Compares the text and not a parsed value, because the order of keys is part of what is
    // checked: id and name come first, although the struct is filled with the look first.
    EXPECT_EQ(to_wire(sample_theme()).dump(),
              R"({"id":"t-1","name":"T","primary":"#111","light_bg":"#222","light_tag":"#333","dark_text":"#444",)"
              R"("title_color":"#555","h1_font_size":22,"h1_font_weight":700,"h2_font_size":18,"h2_font_weight":600,)"
              R"("h3_font_size":16,"h3_font_weight":500,"body_font_size":15,"list_font_size":14,"quote_font_size":13,)"
              R"("tip_font_size":12,"body_color":"#666","rule_color":"#777","underline_css":"u","minimal":true})");
}

TEST(Writers, WrittenThemeMetaReadsBack) {
    // Goes through text and back, so each written value must also have the JSON type the reader
    // insists on, such as integers for the font sizes.
    auto back = read_theme_meta(Json::parse(to_wire(sample_theme()).dump()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, sample_theme());
}

TEST(Writers, OtherRecords) {
    EXPECT_EQ(to_wire(ThemeMetaList{"a", "名", "#fff"}).dump(), R"({"id":"a","name":"名","primary":"#fff"})");
    // An empty record still writes every key, with empty lists as [] and not as null.
    EXPECT_EQ(to_wire(GzhReportDto{}).dump(), R"({"html":"","errors":[],"warnings":[],"leaf_count":0})");
    EXPECT_EQ(to_wire(GzhReportDto{"<p>\"</p>", {"e1"}, {"w1", "w2"}, 7}).dump(),
              R"({"html":"<p>\"</p>","errors":["e1"],"warnings":["w1","w2"],"leaf_count":7})");
    EXPECT_EQ(to_wire(LumoraPlanResult{"M01", "风格 1·单图大标题", "editorial", "短标题"}).dump(),
              R"({"recipe_id":"M01","recipe_label":"风格 1·单图大标题","family":"editorial","short_title":"短标题"})");
}

}  // namespace
}  // namespace quorvel::bridge
