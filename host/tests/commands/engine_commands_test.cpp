/*
 * Checks that the engine commands pass arguments and results between the page and the engine
 * without loss. Most checks go through the dispatcher and compare the parsed reply with what the
 * engine returns when called directly on the same input; others call the mapping functions on
 * their own. The field list macro of the theme look generates code for each field, so the mapping
 * tests follow the list as it grows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "bridge/dispatcher.hpp"
#include "commands/engine_commands.hpp"
#include "quorvel/engine/lumora.hpp"
#include "quorvel/engine/theme.hpp"
#include "wire/reply_capture.hpp"

namespace quorvel::engine::theme {
// Failures list the look field by field instead of its bytes.
void PrintTo(const ThemeLook& look, std::ostream* out) {
// Expanded once for each field in the list, so a new field is printed without a change here.
// GoogleTest finds PrintTo by argument-dependent lookup, which is why it sits in the namespace of
// ThemeLook.
#define PRINT_FIELD(type, name) *out << #name "=" << ::testing::PrintToString(look.name) << " ";
    QUORVEL_THEME_LOOK_FIELDS(PRINT_FIELD)
#undef PRINT_FIELD
}
}  // namespace quorvel::engine::theme

namespace quorvel::commands {
namespace {

using bridge::Json;
using bridge::OrderedJson;
using engine::gzh::KeywordMode;

// Needs neither a store nor a network table, and no waiting: the commands used here are sync, so
// the reply is in cap when invoke_handler returns.
bridge::Reply send(std::string name, Json args) {
    test::ReplyCapture cap;
    bridge::Services services{};
    EXPECT_TRUE(bridge::invoke_handler(
        bridge::Call{std::move(name), std::move(args), bridge::Responder(cap.sink()), nullptr}, services));
    EXPECT_EQ(cap.count(), 1u);
    return cap.only();
}

// Parses into the ordered JSON type, which keeps the keys as they were written. A plain Json would
// lose the order that keys_of is used to check.
OrderedJson result(std::string name, Json args) {
    bridge::Reply r = send(std::move(name), std::move(args));
    EXPECT_TRUE(r.ok) << r.json;
    return OrderedJson::parse(r.json);
}

std::vector<std::string> keys_of(const OrderedJson& o) {
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The bare record, without the override. To send it through gzh_render, callers wrap it as
// {"args": ...}, while read_gzh_render_args takes it as it is.
Json render_args(std::string theme_id, std::string keyword_mode = "heuristic") {
    return Json{{"markdown", "# 标题\n\n第一段文字，关于排版。\n\n## 小节\n\n- 一\n- 二\n"},
                {"theme_id", std::move(theme_id)},
                {"keyword_mode", std::move(keyword_mode)},
                {"author", "作者"},
                {"bio", "简介"},
                {"fullwidth_punct", true},
                {"auto_number", true},
                {"toc", false},
                {"ai_keywords", {"排版"}}};
}

TEST(ListThemes, TwentyTwoInEngineOrderWithThreeKeys) {
    OrderedJson list = result("list_themes", Json::object());
    auto themes = engine::theme::default_themes();
    ASSERT_EQ(themes.size(), 22u);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 22u);
    // Compared index by index with the engine's own list, so a reordered reply fails even when its
    // contents are right.
    for (std::size_t i = 0; i < themes.size(); ++i) {
        EXPECT_EQ(keys_of(list[i]), (std::vector<std::string>{"id", "name", "primary"}));
        EXPECT_EQ(list[i]["id"], themes[i].id);
        EXPECT_EQ(list[i]["name"], themes[i].name);
        EXPECT_EQ(list[i]["primary"], themes[i].primary);
    }
}

TEST(GetThemeDetail, FullRecordOfTheDefaultTheme) {
    auto first = engine::theme::default_themes().front();
    OrderedJson meta = result("get_theme_detail", Json{{"themeId", first.id}});
    // id and name plus the 19 fields of the look.
    ASSERT_EQ(meta.size(), 21u);
    EXPECT_EQ(keys_of(meta).front(), "id");
    EXPECT_EQ(keys_of(meta).back(), "minimal");
    EXPECT_EQ(meta["id"], first.id);
    EXPECT_EQ(meta["h1_font_size"], first.h1_font_size);
    EXPECT_EQ(meta["underline_css"], first.underline_css);
    EXPECT_EQ(meta["minimal"], first.minimal);
    // Written out and parsed again because the reader takes a Json while meta is an OrderedJson.
    // The record read back must equal the mapped theme in full.
    auto back = bridge::read_theme_meta(Json::parse(meta.dump()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, theme_meta_of(first));
}

// An unknown id is a success with null, not a rejection. The upper-case id and the one with a
// trailing space show that ids are compared exactly, with no trimming or case folding.
TEST(GetThemeDetail, UnknownIdsAreNull) {
    auto first = engine::theme::default_themes().front();
    std::string upper = first.id;
    // The cast to unsigned char is required, as std::toupper is undefined for negative char
    // values.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& id : {std::string(), std::string("no-such-theme"), upper, first.id + " "}) {
        bridge::Reply r = send("get_theme_detail", Json{{"themeId", id}});
        EXPECT_TRUE(r.ok) << id;
        EXPECT_EQ(r.json, "null") << id;
    }
}

// Every field of the look gets a value no other field has (the one flag is set, as its default
// is clear), so a mapping that drops, swaps or retypes a field shows as a difference.
void set_distinct(std::string& field, int n) { field = "值#" + std::to_string(n); }
// Starts above 255, so a field narrowed to 8 bits on the way would show: 306 would come back as
// 50.
void set_distinct(std::uint16_t& field, int n) { field = static_cast<std::uint16_t>(300 + n); }
void set_distinct(bool& field, int) { field = true; }

// id, name and style_index are set by hand because they are not part of the look. The look's
// fields are filled from the list.
engine::theme::Theme distinct_theme() {
    engine::theme::Theme t;
    t.id = "round-trip";
    t.name = "往返";
    t.style_index = 9;
    int n = 0;
// The type argument goes unused: the overload of set_distinct is picked from the field's own type.
// A field of a type with no suitable overload stops the build instead of being skipped.
#define SET_DISTINCT(type, name) set_distinct(t.name, ++n);
    QUORVEL_THEME_LOOK_FIELDS(SET_DISTINCT)
#undef SET_DISTINCT
    return t;
}

TEST(ThemeMappings, EveryFieldSurvivesEveryMapping) {
    const engine::theme::Theme theme = distinct_theme();
    const engine::theme::ThemeLook& look = theme;
    // Guards the test itself: a look left at its defaults would compare equal even if a mapping
    // dropped fields.
    ASSERT_NE(look, engine::theme::ThemeLook{});

    // Engine theme -> page record, and the record's wire forms back.
    const bridge::ThemeMeta meta = theme_meta_of(theme);
    EXPECT_EQ(meta.id, theme.id);
    EXPECT_EQ(meta.name, theme.name);
    // The cast narrows the comparison to the look, as id and name have been checked above.
    EXPECT_EQ(static_cast<const engine::theme::ThemeLook&>(meta), look);
    const OrderedJson wire = bridge::to_wire(meta);
    auto from_object = bridge::read_theme_meta(Json::parse(wire.dump()));
    ASSERT_TRUE(from_object) << from_object.error();
    EXPECT_EQ(*from_object, meta);
    Json as_array = Json::array();
    // Iterating the ordered object yields the values in declaration order, which is the order the
    // reader expects of the array form.
    for (const auto& value : wire) as_array.push_back(Json::parse(value.dump()));
    auto from_array = bridge::read_theme_meta(as_array);
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(*from_array, meta);

    // Page record -> render override, on its own and inside the render arguments.
    EXPECT_EQ(theme_override_of(meta), look);
    Json args = render_args("zuvi-fluorite");
    // The same record nested in the render arguments, to cover the path a page's override takes
    // through the reader and render_options.
    args["theme_override"] = Json::parse(wire.dump());
    auto read = bridge::read_gzh_render_args(args);
    ASSERT_TRUE(read) << read.error();
    const auto options = render_options(*read);
    ASSERT_TRUE(options.theme_override);
    EXPECT_EQ(*options.theme_override, look);

    // And through the dispatcher: a built-in theme's detail reads back as the theme's own look.
    for (const auto& builtin : engine::theme::default_themes()) {
        // Uses the real themes as well, so values found in practice make the whole trip from
        // engine to reply and back.
        auto detail =
            bridge::read_theme_meta(Json::parse(result("get_theme_detail", Json{{"themeId", builtin.id}}).dump()));
        ASSERT_TRUE(detail) << builtin.id;
        EXPECT_EQ(theme_override_of(*detail), static_cast<const engine::theme::ThemeLook&>(builtin)) << builtin.id;
    }
}

struct ModeCase {
    const char* text;
    KeywordMode mode;
};

class KeywordModeMapping : public ::testing::TestWithParam<ModeCase> {};

TEST_P(KeywordModeMapping, ExactAndCaseSensitive) {
    bridge::GzhRenderArgs args;
    args.keyword_mode = GetParam().text;
    EXPECT_EQ(render_options(args).keyword_mode, GetParam().mode) << GetParam().text;
}

// Just the exact texts "ai" and "off" select their modes. Anything else, such as "AI", " ai" or an
// empty text, falls back to Heuristic without an error.
INSTANTIATE_TEST_SUITE_P(Cases, KeywordModeMapping,
                         ::testing::Values(ModeCase{"ai", KeywordMode::Ai}, ModeCase{"off", KeywordMode::Off},
                                           ModeCase{"heuristic", KeywordMode::Heuristic},
                                           ModeCase{"", KeywordMode::Heuristic}, ModeCase{"Ai", KeywordMode::Heuristic},
                                           ModeCase{"AI", KeywordMode::Heuristic},
                                           ModeCase{"OFF", KeywordMode::Heuristic},
                                           ModeCase{" ai", KeywordMode::Heuristic},
                                           ModeCase{"ai ", KeywordMode::Heuristic}));

// The inner braces fill the ThemeLook base, followed by id and name. The values are positional, so
// a change in the order of the look's fields must be repeated here.
bridge::ThemeMeta distinct_meta() {
    return bridge::ThemeMeta{{"#010203", "#040506", "#070809", "#0a0b0c", "#0d0e0f", 31, 801, 29, 701, 27, 601, 17, 19,
                              21, 23, "#101112", "#131415", "underline 1px", true},
                             "other-id",
                             "Other"};
}

// Spells out each field by name instead of using the field list, so it also catches a list or
// struct whose order has shifted.
TEST(RenderOptions, FieldByField) {
    // Also positional. The three flags are true, false, true, so swapping auto_number with either
    // neighbour shows. The markdown is not checked because it is passed to the renderer separately
    // from the options.
    bridge::GzhRenderArgs a{"md", "tid", "ai", "au", "bi", true, false, true, {"x", "y"}, distinct_meta()};
    auto o = render_options(a);
    EXPECT_EQ(o.theme_id, "tid");
    EXPECT_EQ(o.author, "au");
    EXPECT_EQ(o.bio, "bi");
    EXPECT_EQ(o.ai_keywords, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(o.fullwidth_punct);
    EXPECT_FALSE(o.auto_number);
    EXPECT_TRUE(o.toc);
    EXPECT_EQ(o.keyword_mode, KeywordMode::Ai);
    ASSERT_TRUE(o.theme_override);
    const auto& v = *o.theme_override;
    EXPECT_EQ(v.primary, "#010203");
    EXPECT_EQ(v.light_bg, "#040506");
    EXPECT_EQ(v.light_tag, "#070809");
    EXPECT_EQ(v.dark_text, "#0a0b0c");
    EXPECT_EQ(v.title_color, "#0d0e0f");
    EXPECT_EQ(v.h1_font_size, 31);
    EXPECT_EQ(v.h1_font_weight, 801);
    EXPECT_EQ(v.h2_font_size, 29);
    EXPECT_EQ(v.h2_font_weight, 701);
    EXPECT_EQ(v.h3_font_size, 27);
    EXPECT_EQ(v.h3_font_weight, 601);
    EXPECT_EQ(v.body_font_size, 17);
    EXPECT_EQ(v.list_font_size, 19);
    EXPECT_EQ(v.quote_font_size, 21);
    EXPECT_EQ(v.tip_font_size, 23);
    EXPECT_EQ(v.body_color, "#101112");
    EXPECT_EQ(v.rule_color, "#131415");
    EXPECT_EQ(v.underline_css, "underline 1px");
    EXPECT_TRUE(v.minimal);
    // An absent override has to stay absent, rather than become a look full of defaults.
    a.theme_override.reset();
    EXPECT_FALSE(render_options(a).theme_override);
}

TEST(GzhRender, AnswersAReportInKeyOrder) {
    auto first = engine::theme::default_themes().front();
    OrderedJson report = result("gzh_render", Json{{"args", render_args(first.id)}});
    EXPECT_EQ(keys_of(report), (std::vector<std::string>{"html", "errors", "warnings", "leaf_count"}));
    EXPECT_FALSE(report["html"].get<std::string>().empty());
    EXPECT_TRUE(report["leaf_count"].is_number_unsigned());
    // The reference: the engine is called directly with the same text and options, without the
    // dispatcher.
    auto direct = engine::gzh::render(render_args(first.id)["markdown"].get<std::string>(),
                                      render_options(*bridge::read_gzh_render_args(render_args(first.id))));
    ASSERT_TRUE(direct);
    EXPECT_EQ(report["html"], direct->html);
    EXPECT_EQ(report["leaf_count"], direct->leaf_count);
}

// The command renders into a report it keeps between calls: every reply must be the one a
// fresh render gives, whatever came before it (a longer article, another theme, more errors).
TEST(GzhRender, RepliesAreThoseOfAFreshRenderWhateverCameBefore) {
    auto themes = engine::theme::default_themes();
    std::string long_article = "# 长文\n\n";
    // Four hundred sections make this far longer than the short cases, so text or findings left
    // over from it would stand out in a shorter reply that follows.
    for (int i = 0; i < 400; ++i)
        long_article += "## 第" + std::to_string(i) + "节\n\n一段**加粗**的文字，`代码`与[链接](https://example.com/" +
                        std::to_string(i) + ")。\n\n- 一\n- 二\n\n";
    struct Case {
        std::string markdown;
        std::size_t theme;
        bool toc;
    };
    // The order is part of the test, as each case runs on whatever the one before it left behind.
    // Short and empty articles follow long ones, a case with errors and warnings is followed by a
    // plain one, and the last case repeats the first to show that nothing has built up.
    const std::vector<Case> cases = {
        {long_article, 0, true},
        {"# 短\n\n一句。\n", 0, false},
        {long_article, 1, false},
        {"", 1, false},
        {"<script>x</script>\n\n<div style=\"position:fixed\">坏</div>\n", 2, false},  // errors and warnings
        {"# 短\n\n一句。\n", 2, true},
        {long_article.substr(0, long_article.size() / 2), themes.size() - 1, true},
        {long_article, 0, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The modulo keeps the index within the list even if there are fewer themes than the cases
        // assume.
        Json a = render_args(themes[c.theme % themes.size()].id);
        a["markdown"] = c.markdown;
        a["toc"] = c.toc;
        bridge::Reply reply = send("gzh_render", Json{{"args", a}});
        ASSERT_TRUE(reply.ok) << i;
        auto fresh = engine::gzh::render(c.markdown, render_options(*bridge::read_gzh_render_args(a)));
        ASSERT_TRUE(fresh);
        // The whole serialised reply is compared, so stale errors, warnings or counts are caught
        // as well as stale html.
        const std::string expected =
            bridge::to_wire(bridge::GzhReportDto{fresh->html, fresh->errors, fresh->warnings, fresh->leaf_count})
                .dump();
        EXPECT_EQ(reply.json, expected) << "case " << i;
    }
}

TEST(GzhRender, OverrideIdAndNameReachTheEngineNowhere) {
    auto themes = engine::theme::default_themes();
    Json a = render_args(themes[1].id);
    auto meta = distinct_meta();
    a["theme_override"] = Json::parse(bridge::to_wire(meta).dump());
    OrderedJson one = result("gzh_render", Json{{"args", a}});
    // Takes the id of a different built-in theme, so using the override's id for a lookup would
    // change the output. The look itself is the same in both calls.
    meta.id = themes[0].id;
    meta.name = "另一个名字";
    a["theme_override"] = Json::parse(bridge::to_wire(meta).dump());
    OrderedJson two = result("gzh_render", Json{{"args", a}});
    EXPECT_EQ(one, two);
    // The override does take effect.
    Json plain = render_args(themes[1].id);
    // Without this, the equality above would also hold if the override were ignored altogether.
    EXPECT_NE(one, result("gzh_render", Json{{"args", plain}}));
}

// The report has the same four keys as a render's, but its html is left empty instead of repeating
// the input. Findings and leaf count must equal the engine's own.
TEST(GzhValidate, HtmlIsAlwaysEmpty) {
    auto first = engine::theme::default_themes().front();
    std::string html = result("gzh_render", Json{{"args", render_args(first.id)}})["html"];
    OrderedJson report = result("gzh_validate", Json{{"html", html}});
    EXPECT_EQ(keys_of(report), (std::vector<std::string>{"html", "errors", "warnings", "leaf_count"}));
    EXPECT_EQ(report["html"], "");
    auto v = engine::gzh::validate(html);
    EXPECT_EQ(report["errors"], v.errors);
    EXPECT_EQ(report["warnings"], v.warnings);
    EXPECT_EQ(report["leaf_count"], v.leaf_count);
}

TEST(GzhWrapPreview, AnswersThePageText) {
    OrderedJson page = result("gzh_wrap_preview", Json{{"html", "<p>x</p>"}, {"title", "标题<"}});
    ASSERT_TRUE(page.is_string());
    // The title holds a "<", so the comparison also covers how the engine treats it. The command
    // passes the page on unchanged.
    EXPECT_EQ(page, engine::gzh::wrap_preview("<p>x</p>", "标题<"));
}

TEST(LumoraPlan, TheCardStudiosFixedValues) {
    const std::string title = "一个相当长的标题用来测试缩短效果如何";
    OrderedJson plan = result(
        "lumora_plan",
        Json{{"args", {{"category", "lifestyle"}, {"density", 0.2}, {"prefer_swiss", false}, {"title", title}}}});
    EXPECT_EQ(keys_of(plan), (std::vector<std::string>{"recipe_id", "recipe_label", "family", "short_title"}));
    // Written as literals rather than taken from the planner, so a change in the recipe table or
    // in the choice of layout shows here.
    EXPECT_EQ(plan["recipe_id"], "M01");
    EXPECT_EQ(plan["recipe_label"], "风格 1·单图大标题");
    EXPECT_EQ(plan["family"], "editorial");
    EXPECT_EQ(plan["short_title"], engine::lumora::shorten_title(title));
}

// Calls lumora_plan directly and takes the engine's choice as the reference. The categories
// include "?", since parse_lossy accepts any text.
TEST(LumoraPlan, FamilyTextFollowsTheRecipe) {
    for (bool swiss : {false, true}) {
        for (const char* category : {"tech", "life", "finance", "food", "travel", "quote", "list", "comparison", "?"}) {
            for (double density : {0.0, 0.2, 0.5, 0.8, 1.0}) {
                // The density is narrowed to float here and again for the engine call below, so
                // both sides compare the same value with the thresholds.
                bridge::LumoraPlanArgs a{category, static_cast<float>(density), swiss, "t"};
                auto expected = engine::lumora::select_layout(engine::lumora::Category::parse_lossy(category), swiss,
                                                              static_cast<float>(density));
                auto plan = lumora_plan(a);
                EXPECT_EQ(plan.recipe_id, expected.id);
                EXPECT_EQ(plan.family, expected.family == engine::lumora::RecipeFamily::Swiss ? "swiss" : "editorial");
            }
        }
    }
}

// A density sent as a JSON number just below a recipe's threshold in double precision, but
// equal to it as a 32-bit float, must be planned as the threshold itself.
TEST(LumoraPlan, DensityIsComparedAsA32BitFloat) {
    int checked = 0;
    for (const auto& recipe : engine::lumora::recipes()) {
        const double exact = recipe.min_density;
        // The nearest double below the threshold. For 0.5 that is about 0.49999999999999994, which
        // rounds back to exactly 0.5 as a float.
        const double below = std::nextafter(exact, -1.0);
        // Skips a threshold whose neighbour would not round back to it, as the two densities would
        // then really differ.
        if (static_cast<float>(below) != recipe.min_density) continue;
        ++checked;
        for (bool swiss : {false, true}) {
            for (const char* category :
                 {"tech", "lifestyle", "finance", "food", "travel", "quote", "list", "comparison"}) {
                auto at = result(
                    "lumora_plan",
                    Json{{"args",
                          {{"category", category}, {"density", exact}, {"prefer_swiss", swiss}, {"title", "t"}}}});
                // If the density were compared as a double, this one would fall short of the
                // threshold and could be given another recipe than the exact value.
                auto near = result(
                    "lumora_plan",
                    Json{{"args",
                          {{"category", category}, {"density", below}, {"prefer_swiss", swiss}, {"title", "t"}}}});
                EXPECT_EQ(at, near) << recipe.id << " " << category << " " << swiss;
            }
        }
    }
    // Fails if each recipe was skipped or the list was empty, when the loop would have proved
    // nothing.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace quorvel::commands
