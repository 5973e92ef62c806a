/*
 * Pins the behaviour of the lumora layout module with tables of inputs and expected answers. The
 * main path runs from a free-form word to a Category, from there to the ordered recipe ids that
 * the category allows, and on to the one recipe select_layout picks for a family preference and a
 * density. Title shortening is checked apart from that path. The fixture classes hold no state, so
 * cases can run in any order, and the PrintTo overloads only decide how a failing case is shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quorvel/engine/lumora.hpp"
#include "quorvel/engine/text.hpp"

namespace lumora = quorvel::engine::lumora;
using lumora::Category;
using lumora::RecipeFamily;

namespace {

TEST(Recipes, FixedTableInOrder) {
    const std::vector<lumora::LayoutRecipe> expected = {
        {"M01", "风格 1·单图大标题", 0.2f, RecipeFamily::Editorial},
        {"M04", "风格 1·多段信息卡", 0.5f, RecipeFamily::Editorial},
        {"M09", "风格 1·高密度清单", 0.7f, RecipeFamily::Editorial},
        {"S01", "风格 2·极简居中", 0.2f, RecipeFamily::Swiss},
        {"S05", "风格 2·网格分区", 0.5f, RecipeFamily::Swiss},
        {"S09", "风格 2·强对比排版", 0.7f, RecipeFamily::Swiss},
    };
    // Compares the whole list, so adding, dropping or moving a recipe fails here until the table
    // above is changed too.
    EXPECT_EQ(lumora::recipes(), expected);
    // The dot in the labels is U+00B7.
    EXPECT_NE(lumora::recipes()[0].label.find("\xC2\xB7"), std::string::npos);
    // The numeric values are fixed as well, so swapping the two enumerators fails even though the
    // recipe table would still match.
    EXPECT_EQ(static_cast<int>(RecipeFamily::Editorial), 0);
    EXPECT_EQ(static_cast<int>(RecipeFamily::Swiss), 1);
}

struct CategoryCase {
    std::string word;
    Category::Value expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it when it prints the
// parameter of a failing case.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << '"' << c.word << '"'; }

class CategoryTest : public testing::TestWithParam<CategoryCase> {};

// An unknown word gives Life instead of an error, so the table can state a result even for an
// empty string or a stray byte.
TEST_P(CategoryTest, Parses) {
    EXPECT_EQ(Category::parse_lossy(GetParam().word), GetParam().expected) << GetParam().word;
}

// ASCII case is ignored, but the word must match as a whole and untrimmed: "finance " with its
// trailing space, "techno" and the full-width letters all end up as Life.
INSTANTIATE_TEST_SUITE_P(
    Words, CategoryTest,
    testing::Values(CategoryCase{"TECH", Category::Tech}, CategoryCase{"Tech", Category::Tech},
                    CategoryCase{"tech", Category::Tech}, CategoryCase{"技术", Category::Tech},
                    CategoryCase{"科技", Category::Tech}, CategoryCase{"Lifestyle", Category::Life},
                    CategoryCase{"生活", Category::Life}, CategoryCase{"life", Category::Life},
                    CategoryCase{"finance", Category::Finance}, CategoryCase{"财经", Category::Finance},
                    CategoryCase{"金融", Category::Finance}, CategoryCase{"FOOD", Category::Food},
                    CategoryCase{"美食", Category::Food}, CategoryCase{"Travel", Category::Travel},
                    CategoryCase{"旅行", Category::Travel}, CategoryCase{"quote", Category::Quote},
                    CategoryCase{"金句", Category::Quote}, CategoryCase{"语录", Category::Quote},
                    CategoryCase{"List", Category::List}, CategoryCase{"清单", Category::List},
                    CategoryCase{"comparison", Category::Comparison}, CategoryCase{"对比", Category::Comparison},
                    CategoryCase{"", Category::Life}, CategoryCase{"finance ", Category::Life},
                    CategoryCase{" tech", Category::Life}, CategoryCase{"ＴＥＣＨ", Category::Life},
                    CategoryCase{"\xFF", Category::Life}, CategoryCase{"techno", Category::Life}));

TEST(Category, AllowedRecipes) {
    const std::vector<std::pair<Category, std::vector<std::string_view>>> table = {
        {Category::Tech, {"M04", "S05", "M01"}},    {Category::Life, {"M01", "S01", "M04"}},
        {Category::Finance, {"M04", "S05", "M09"}}, {Category::Food, {"M01", "S01", "M04"}},
        {Category::Travel, {"M01", "S01", "M04"}},  {Category::Quote, {"S01", "S09", "M01"}},
        {Category::List, {"M09", "M04", "S05"}},    {Category::Comparison, {"S05", "M04", "M09"}},
    };
    for (const auto& [category, ids] : table) {
        const auto allowed = category.allowed();
        // Copying into a vector makes the comparison cover length and order as well as membership,
        // so the same ids in another order fail.
        EXPECT_EQ(std::vector<std::string_view>(allowed.begin(), allowed.end()), ids)
            << static_cast<int>(Category::Value(category));
    }
}

// The name becomes the suffix of the generated test, so it must be unique in the table and use
// only ASCII letters, digits and underscores.
struct LayoutCase {
    const char* name;
    Category::Value category;
    bool prefer_swiss;
    float density;
    std::string expected_id;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SelectLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(SelectLayoutTest, Picks) {
    const LayoutCase& c = GetParam();
    const lumora::LayoutRecipe r = lumora::select_layout(c.category, c.prefer_swiss, c.density);
    EXPECT_EQ(r.id, c.expected_id);
    // The answer is a full copy of the table's recipe.
    bool found = false;
    // The id alone would not show a recipe whose other fields differ from the table, so the result
    // is also looked up by whole-recipe equality.
    for (const auto& recipe : lumora::recipes()) found = found || recipe == r;
    EXPECT_TRUE(found);
}

// Comparisons with NaN are false, so no recipe can count as fitting such a density. The cases
// expect the same fallback as for a density that is too low.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// The answers follow one order of choice: keep the allowed recipes whose number is at most the
// density, prefer the wanted family, then take the highest number. Tech at 0.3 with Swiss leaves
// only M01 (0.2), so the other family wins. Quote at 0.8 with Editorial gives M01 although S09
// (0.7) is denser. Finance at 0.3 has nothing that fits, as its lowest number is 0.5, and falls
// back to M01 or S01 by family.
INSTANTIATE_TEST_SUITE_P(
    Plans, SelectLayoutTest,
    testing::Values(LayoutCase{"TechMidEditorial", Category::Tech, false, 0.6f, "M04"},
                    LayoutCase{"TechMidSwiss", Category::Tech, true, 0.6f, "S05"},
                    LayoutCase{"TechDenseStaysInAllowed", Category::Tech, false, 0.9f, "M04"},
                    LayoutCase{"FinanceSparseFallsBack", Category::Finance, false, 0.3f, "M01"},
                    LayoutCase{"FinanceSparseFallsBackSwiss", Category::Finance, true, 0.3f, "S01"},
                    LayoutCase{"FinanceDense", Category::Finance, false, 0.7f, "M09"},
                    LayoutCase{"QuotePreferredFamilyBeatsDensity", Category::Quote, false, 0.8f, "M01"},
                    LayoutCase{"QuoteSwiss", Category::Quote, true, 0.8f, "S09"},
                    LayoutCase{"LifeEqualDensityAllowed", Category::Life, false, 0.2f, "M01"},
                    LayoutCase{"LifeSwissOnlyOneSwissCandidate", Category::Life, true, 0.9f, "S01"},
                    LayoutCase{"ListSparseFallsBack", Category::List, true, 0.45f, "S01"},
                    LayoutCase{"ListSwissUsesS05", Category::List, true, 0.5f, "S05"},
                    LayoutCase{"ComparisonEditorialMid", Category::Comparison, false, 0.5f, "M04"},
                    LayoutCase{"TechSwissSparseTakesOtherFamily", Category::Tech, true, 0.3f, "M01"},
                    LayoutCase{"ListEditorialDenseTakesM09", Category::List, false, 0.75f, "M09"},
                    LayoutCase{"NaNFallsBack", Category::Tech, false, NaN, "M01"},
                    LayoutCase{"NaNFallsBackSwiss", Category::Quote, true, NaN, "S01"},
                    LayoutCase{"NegativeFallsBack", Category::Tech, true, -1.0f, "S01"},
                    LayoutCase{"InfinityIsDense", Category::Finance, false, Inf, "M09"},
                    LayoutCase{"JustBelowMinimum", Category::Life, false, 0.19999f, "M01"}),
    [](const testing::TestParamInfo<LayoutCase>& param_info) { return std::string(param_info.param.name); });

TEST(SelectLayout, JustBelowMinimumUsesFallbackNotCategory) {
    // Quote allows S01 at 0.2; below it the fallback keeps M01 and S01 whatever the category.
    EXPECT_EQ(lumora::select_layout(Category::Quote, false, 0.1f).id, "M01");
    // Comparison does not allow S01 at all, so this answer can only come from the fallback.
    EXPECT_EQ(lumora::select_layout(Category::Comparison, true, 0.1f).id, "S01");
}

struct TitleCase {
    std::string title;
    std::string expected;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << '"' << c.title << '"'; }

class ShortenTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(ShortenTitleTest, Shortens) {
    const std::string out = lumora::shorten_title(GetParam().title);
    EXPECT_EQ(out, GetParam().expected) << GetParam().title;
    // The limit counts characters, not bytes: ten Chinese characters take thirty bytes in UTF-8
    // and still pass.
    EXPECT_LE(quorvel::engine::text::char_count(out), 10u);
}

// Some words go only at the front: "如何" is dropped from "如何怎样写作" but stays in "标题如何". Others go
// anywhere, such as "全攻略", and the text is not scanned again afterwards: "全全攻略攻略" loses its
// middle, and the "全攻略" that this leaves is kept. The cut to ten characters comes last and may
// split a word, as in "十二个实". A title made only of removed words gives an empty string, and
// invalid bytes are kept.
INSTANTIATE_TEST_SUITE_P(
    Titles, ShortenTitleTest,
    testing::Values(TitleCase{"如何 从零 搭建：个人知识库的全攻略！", "搭建个人知识库"},
                    TitleCase{"2025年度最新盘点", "年度最新盘点"}, TitleCase{"为什么怎么", "怎么"},
                    TitleCase{"如何？", ""}, TitleCase{"深度解析 AI 写作的十二个实用技巧", "解析AI写作十二个实"},
                    TitleCase{"", ""}, TitleCase{" \t\xE3\x80\x80\xC2\xA0", ""}, TitleCase{"盘点推荐详解技巧", "技巧"},
                    TitleCase{"如何怎样写作", "写作"}, TitleCase{"手把手保姆级超全最新2024教程", "教程"},
                    TitleCase{"一文搞懂彻底从零", ""}, TitleCase{"写作指南，好吧！", "写作好"},
                    TitleCase{"《书》“引”—破折号", "《书》“引”—破折号"}, TitleCase{"a,b.c:d;e?f!g、h。i", "abcdefghi"},
                    TitleCase{"全全攻略攻略", "全攻略"}, TitleCase{"标题如何", "标题如何"},
                    TitleCase{"一二三四五六七八九十甲乙", "一二三四五六七八九十"},
                    TitleCase{"ABCDEFGHIJKL", "ABCDEFGHIJ"}, TitleCase{"\xFF\xFE的标题", "\xFF\xFE标题"}));

}  // namespace
