// The built-in theme list, written out here as independent tables and compared field by
// field; theme lookup; the page settings that style_index selects; escape_html.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/text.hpp"
#include "quorvel/engine/theme.hpp"

namespace {

using quorvel::engine::theme::default_themes;
using quorvel::engine::theme::escape_html;
using quorvel::engine::theme::get_theme;
using quorvel::engine::theme::page_background;
using quorvel::engine::theme::page_font;
using quorvel::engine::theme::page_padding;
using quorvel::engine::theme::Theme;
using quorvel::engine::theme::zuvi_theme;

// Rows are filled by position, so the columns follow the member order. The views point at string
// literals, which live as long as the program.
struct ColourRow {
    std::string_view id, name, primary, light_bg, light_tag, dark_text, title_color, body_color, rule_color;
};

// List order is part of the contract: it is the order of the page's theme list.
const std::vector<ColourRow> COLOURS = {
    {"wexa-green", "翡翠", "#059669", "#ECFDF5", "#A7F3D0", "#065F46", "#065F46", "#374151", "#A7F3D0"},
    {"red-white", "朱红", "#DC2626", "#FEF2F2", "#FEE2E2", "#991B1B", "#1C1917", "#374151", "#FECACA"},
    {"graphite-minimal", "石墨", "#52525B", "#F5F5F5", "#E5E5E5", "#404040", "#1C1917", "#404040", "#52525B"},
    {"zen-whitespace", "灰绿", "#4A5D52", "#F4F7F5", "#B5C8BC", "#3A4A40", "#2F3D35", "#4A5D52", "#B5C8BC"},
    {"wexa-ticket", "碧绿", "#059669", "#ECFDF5", "#A7F3D0", "#065F46", "#065F46", "#374151", "#A7F3D0"},
    {"olive-journal", "墨橙", "#1e1f23", "#FBF7F0", "#ed7b2f", "#1e1f23", "#1e1f23", "#3a3a3a", "#ed7b2f"},
    {"zuvi-white-porcelain", "白瓷", "#0066CC", "#F5F5F7", "#E8E8ED", "#1D1D1F", "#1D1D1F", "#2C2C2E", "#D2D2D7"},
    {"zuvi-blueprint", "蓝图", "#533AFD", "#F4F7FB", "#E8EDFF", "#1C1E54", "#0D253D", "#273951", "#D7DFEA"},
    {"zuvi-purple-line", "紫线", "#5E6AD2", "#F4F4F6", "#ECECF8", "#0D0E10", "#0D0E10", "#3A3A40", "#E6E6EA"},
    {"zuvi-ink-line", "墨线", "#000000", "#F7F7F7", "#EEEEEE", "#111111", "#111111", "#3F3F46", "#D4D4D8"},
    {"zuvi-clay", "陶土", "#CC785C", "#F5F0E8", "#EAD8CC", "#5A4E3C", "#141413", "#3D3D3A", "#E6DFD8"},
    {"zuvi-rice-paper", "宣纸", "#5645D4", "#FAFAF9", "#FFF2B2", "#37352F", "#252323", "#37352F", "#E6E3DF"},
    {"zuvi-red-annotation", "朱批", "#E3120B", "#F7F5F2", "#F9D8D5", "#111111", "#111111", "#2A2A2A", "#D9D4CD"},
    {"zuvi-apricot-paper", "杏纸", "#990F3D", "#FFF8F2", "#F2DDD1", "#262A33", "#262A33", "#4E4B48", "#D8C3B0"},
    {"zuvi-plain-paper", "素纸", "#111111", "#F5F5F5", "#E8E8E8", "#111111", "#111111", "#111111", "#CFCFCF"},
    {"zuvi-fluorite", "萤石", "#B7FF3C", "#151515", "#2A2A2A", "#F6FFE5", "#F6FFE5", "#E5E7EB", "#B7FF3C"},
    {"zuvi-neon", "霓虹", "#E6007A", "#FFF4FB", "#DDFBFF", "#151515", "#151515", "#333333", "#151515"},
    {"zuvi-orange-clay", "橙陶", "#F24E1E", "#F7F7F5", "#FFE3D8", "#0D0D0D", "#0D0D0D", "#1E1E1E", "#E6E6E6"},
    {"zuvi-cinnabar", "朱砂", "#C91010", "#FFF7F4", "#FAD9D4", "#1A1A1A", "#1A1A1A", "#333333", "#E8C7C2"},
    {"zuvi-gold-foil", "金箔", "#B88A45", "#F5F3EF", "#E8DDCA", "#26221D", "#1D1B18", "#45413B", "#CDBB9E"},
    {"zuvi-bamboo-slip", "竹简", "#756044", "#F7F1E5", "#E9DDC5", "#332B21", "#2A241C", "#4E4437", "#C8B797"},
    {"zuvi-green-letter", "青笺", "#2F6F5E", "#F2F8F4", "#D3F8B6", "#1F2933", "#1F2933", "#374151", "#BDD4C9"},
};

// Holds only what differs between themes of this family; the sizes they share are written once, in
// the test that reads this table.
struct PlainRow {
    std::string_view id, underline_css;
    bool minimal;
    std::uint8_t style_index;
};

// "zen-whitespace" is the one row with a thinner line and a lighter weight. Style indices may
// repeat here, and they may also equal those of the other family.
const std::vector<PlainRow> PLAIN = {
    {"wexa-green", "border-bottom:2px solid #A7F3D0;font-weight:600;", false, 0},
    {"red-white", "border-bottom:2px solid #FECACA;font-weight:600;", false, 0},
    {"graphite-minimal", "border-bottom:2px solid #52525B;font-weight:600;", true, 4},
    {"zen-whitespace", "border-bottom:1.5px solid #B5C8BC;font-weight:500;", true, 4},
    {"wexa-ticket", "border-bottom:2px solid #A7F3D0;font-weight:600;", false, 0},
    {"olive-journal", "border-bottom:2px solid #ed7b2f;font-weight:600;", false, 5},
};

// Holds the sizes that vary between rows. List, quote and tip sizes have no column because they
// follow from body.
struct ZuviRow {
    std::string_view id;
    std::uint8_t style_index;
    std::uint16_t h1, h2, body;
};

// The style indices run from 1 to 16 without a gap or a repeat, so each row selects page settings
// of its own.
const std::vector<ZuviRow> ZUVI = {
    {"zuvi-white-porcelain", 1, 30, 22, 17},
    {"zuvi-blueprint", 2, 29, 21, 16},
    {"zuvi-purple-line", 3, 29, 21, 16},
    {"zuvi-ink-line", 4, 29, 21, 16},
    {"zuvi-clay", 5, 29, 22, 16},
    {"zuvi-rice-paper", 6, 29, 21, 16},
    {"zuvi-red-annotation", 7, 30, 22, 16},
    {"zuvi-apricot-paper", 8, 30, 22, 16},
    {"zuvi-plain-paper", 9, 32, 23, 17},
    {"zuvi-fluorite", 10, 30, 22, 16},
    {"zuvi-neon", 11, 30, 22, 16},
    {"zuvi-orange-clay", 12, 29, 21, 16},
    {"zuvi-cinnabar", 13, 30, 22, 16},
    {"zuvi-gold-foil", 14, 30, 22, 16},
    {"zuvi-bamboo-slip", 15, 29, 21, 16},
    {"zuvi-green-letter", 16, 29, 21, 16},
};

// Returns a reference into the caller's vector, which must outlive the result and must not be
// empty. An unknown id records a failure and yields the first theme, so the calling test goes on
// without a null check; its later mismatches then follow from the missing id.
const Theme& find(const std::vector<Theme>& themes, std::string_view id) {
    for (const auto& t : themes)
        if (t.id == id) return t;
    ADD_FAILURE() << "no theme " << id;
    return themes.front();
}

TEST(Themes, ListHoldsTheColourTableInOrder) {
    const auto themes = default_themes();
    // Must be an ASSERT: the loop indexes both lists by the same i, and a shorter theme list would
    // be read past its end.
    ASSERT_EQ(themes.size(), COLOURS.size());
    for (std::size_t i = 0; i < COLOURS.size(); ++i) {
        const ColourRow& r = COLOURS[i];
        const Theme& t = themes[i];
        // Names the row in each failure message, since the comparisons below do not say which
        // theme they belong to.
        SCOPED_TRACE(r.id);
        EXPECT_EQ(t.id, r.id);
        EXPECT_EQ(t.name, r.name);
        EXPECT_EQ(t.primary, r.primary);
        EXPECT_EQ(t.light_bg, r.light_bg);
        EXPECT_EQ(t.light_tag, r.light_tag);
        EXPECT_EQ(t.dark_text, r.dark_text);
        EXPECT_EQ(t.title_color, r.title_color);
        EXPECT_EQ(t.body_color, r.body_color);
        EXPECT_EQ(t.rule_color, r.rule_color);
    }
}

TEST(Themes, PlainThemesShareSizesAndCarryTheirOwnUnderline) {
    const auto themes = default_themes();
    for (const PlainRow& r : PLAIN) {
        SCOPED_TRACE(r.id);
        const Theme& t = find(themes, r.id);
        // Literal sizes, not table columns: a change to one theme of this family alone fails here.
        EXPECT_EQ(t.h1_font_size, 22);
        EXPECT_EQ(t.h1_font_weight, 800);
        EXPECT_EQ(t.h2_font_size, 19);
        EXPECT_EQ(t.h2_font_weight, 800);
        EXPECT_EQ(t.h3_font_size, 16);
        EXPECT_EQ(t.h3_font_weight, 800);
        EXPECT_EQ(t.body_font_size, 15);
        EXPECT_EQ(t.list_font_size, 15);
        EXPECT_EQ(t.quote_font_size, 16);
        EXPECT_EQ(t.tip_font_size, 14);
        EXPECT_EQ(t.underline_css, r.underline_css);
        EXPECT_EQ(t.minimal, r.minimal);
        EXPECT_EQ(t.style_index, r.style_index);
    }
}

TEST(Themes, ImageryThemesFollowTheirArguments) {
    const auto themes = default_themes();
    for (const ZuviRow& r : ZUVI) {
        SCOPED_TRACE(r.id);
        const Theme& t = find(themes, r.id);
        EXPECT_EQ(t.style_index, r.style_index);
        EXPECT_EQ(t.h1_font_size, r.h1);
        EXPECT_EQ(t.h1_font_weight, 800);
        EXPECT_EQ(t.h2_font_size, r.h2);
        EXPECT_EQ(t.h2_font_weight, 760);
        EXPECT_EQ(t.h3_font_size, 17);
        EXPECT_EQ(t.h3_font_weight, 720);
        EXPECT_EQ(t.body_font_size, r.body);
        EXPECT_EQ(t.list_font_size, r.body);
        // The quote size is two above the body size and the tip size one below: a body of 16 gives
        // 18 and 15, a body of 17 gives 19 and 16.
        EXPECT_EQ(t.quote_font_size, r.body + 2);
        EXPECT_EQ(t.tip_font_size, r.body - 1);
        // Built from the record's own rule_color, which the colour table test checks separately,
        // so a wrong colour is reported there and a wrong format here.
        EXPECT_EQ(t.underline_css, "border-bottom:2px solid " + t.rule_color + ";font-weight:700;");
        // In this family, minimal depends on the style index alone: 4, 9 and 15 have it.
        EXPECT_EQ(t.minimal, r.style_index == 4 || r.style_index == 9 || r.style_index == 15);
    }
}

TEST(Themes, EveryThemeIsInExactlyOneOfTheTwoFamilies) {
    // 6 and 16 rows make 22. With unique ids and the prefix check below, a theme added to the list
    // but to neither table is noticed.
    EXPECT_EQ(PLAIN.size() + ZUVI.size(), COLOURS.size());
    std::set<std::string> ids;
    for (const auto& t : default_themes()) {
        // insert reports false in second when the id is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(ids.insert(t.id).second) << "duplicate id " << t.id;
        bool in_zuvi_table = false;
        for (const auto& r : ZUVI) in_zuvi_table = in_zuvi_table || r.id == t.id;
        // Checked in both directions: a "zuvi-" id absent from the table fails, and so does a
        // table row without the prefix.
        EXPECT_EQ(t.id.starts_with("zuvi-"), in_zuvi_table) << t.id;
        EXPECT_LE(t.style_index, 16);
    }
}

TEST(Themes, PlainPaperSizes) {
    // The same rule as above with its numbers written out, so that an error in the test's own
    // arithmetic cannot hide one in the theme.
    const auto t = get_theme("zuvi-plain-paper");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->body_font_size, 17);
    EXPECT_EQ(t->list_font_size, 17);
    EXPECT_EQ(t->quote_font_size, 19);
    EXPECT_EQ(t->tip_font_size, 16);
}

TEST(Themes, ExactlyFiveMinimalThemes) {
    std::vector<std::string> minimal;
    for (const auto& t : default_themes())
        if (t.minimal) minimal.push_back(t.id);
    // The order counts too: it is the list order, with the two plain themes first and then style
    // indices 4, 9 and 15.
    EXPECT_EQ(minimal, (std::vector<std::string>{"graphite-minimal", "zen-whitespace", "zuvi-ink-line",
                                                 "zuvi-plain-paper", "zuvi-bamboo-slip"}));
}

TEST(Themes, TicketDiffersFromGreenOnlyInIdAndName) {
    // A copy that can be changed: once id and name are made equal, comparing whole records covers
    // the remaining fields without listing them.
    auto ticket = *get_theme("wexa-ticket");
    const auto green = *get_theme("wexa-green");
    EXPECT_EQ(ticket.name, "碧绿");
    EXPECT_EQ(green.name, "翡翠");
    ticket.id = green.id;
    ticket.name = green.name;
    EXPECT_EQ(ticket, green);
}

TEST(Themes, OnlyZenWhitespaceHasTheThinUnderline) {
    for (const auto& t : default_themes()) {
        // Width and weight are checked separately, so a theme that took over only one of the two
        // would still be caught.
        const bool thin = t.underline_css.find("1.5px") != std::string::npos;
        EXPECT_EQ(thin, t.id == "zen-whitespace") << t.id;
        EXPECT_EQ(t.underline_css.find("font-weight:500;") != std::string::npos, t.id == "zen-whitespace") << t.id;
    }
}

TEST(Themes, EveryCallHandsOutFreshRecords) {
    auto first = default_themes();
    // Changes a field and the length of the first list. If calls shared storage, the second list
    // would have 21 entries or a black first colour.
    first[0].primary = "#000000";
    first.pop_back();
    const auto second = default_themes();
    ASSERT_EQ(second.size(), 22u);
    EXPECT_EQ(second[0].primary, "#059669");

    // The same rule for a single lookup: changing the returned record must not reach the next
    // call.
    auto copy = *get_theme("red-white");
    copy.primary = "x";
    EXPECT_EQ(get_theme("red-white")->primary, "#DC2626");
}

TEST(GetTheme, FindsEveryBuiltInThemeByItsExactId) {
    for (const auto& t : default_themes()) {
        const auto found = get_theme(t.id);
        ASSERT_TRUE(found) << t.id;
        // Compares the whole record, so the lookup cannot return a theme with the right id but
        // other contents.
        EXPECT_EQ(*found, t);
    }
    EXPECT_EQ(*get_theme("wexa-green"), default_themes().front());
}

TEST(GetTheme, NoTrimmingNoCaseFolding) {
    // Near misses of real ids: other case, white space at either end, a bare prefix, and the empty
    // string. None may fall back to a default theme.
    for (std::string_view id :
         {"WEXA-GREEN", " wexa-green", "wexa-green ", "", "wexa", "wexa-green\n", "zuvi-", "Zuvi-neon"}) {
        EXPECT_FALSE(get_theme(id)) << '"' << id << '"';
    }
    // "wexa-green" has 10 characters, so length 11 takes in the null byte. The comparison must use
    // the full length and not stop at the null as a C string would.
    EXPECT_FALSE(get_theme(std::string_view("wexa-green\0", 11)));
}

TEST(ZuviTheme, BuildsACompleteRecord) {
    // Each colour argument has its own text, so two swapped parameters show up. Of the numbers, 9
    // is the style index, and 40, 30 and 20 are the h1, h2 and body sizes.
    const Theme t = zuvi_theme("zuvi-x", "名字", "#1", "#2", "#3", "#4", "#5", "#6", "#7", 9, 40, 30, 20);
    Theme want;
    want.id = "zuvi-x";
    want.name = "名字";
    want.primary = "#1";
    want.light_bg = "#2";
    want.light_tag = "#3";
    want.dark_text = "#4";
    want.title_color = "#5";
    want.h1_font_size = 40;
    want.h1_font_weight = 800;
    want.h2_font_size = 30;
    want.h2_font_weight = 760;
    want.h3_font_size = 17;
    want.h3_font_weight = 720;
    // The body argument 20 sets four sizes: body and list 20, quote 22, tip 19.
    want.body_font_size = 20;
    want.list_font_size = 20;
    want.quote_font_size = 22;
    want.tip_font_size = 19;
    want.body_color = "#6";
    want.rule_color = "#7";
    want.underline_css = "border-bottom:2px solid #7;font-weight:700;";
    want.minimal = true;
    want.style_index = 9;
    EXPECT_EQ(t, want);
    // Style index 5 is not one of the minimal ones, so the flag is derived and not constantly
    // true.
    EXPECT_FALSE(zuvi_theme("a", "b", "", "", "", "", "", "", "", 5, 1, 1, 1).minimal);
}

// Page font and background by style_index, and which built-in themes carry each value.
struct StyleRow {
    std::vector<std::uint8_t> indices;
    std::vector<std::string_view> ids;
    bool serif;
    bool tinted;  // page background is light_bg
};

// Serif belongs to 8, 9, 14 and 15, and the tint to 10 alone. The last row holds indices that no
// built-in theme uses, up to the largest std::uint8_t, and expects the sans font with no
// background.
const std::vector<StyleRow> STYLES = {
    {{0}, {"wexa-green", "red-white", "wexa-ticket"}, false, false},
    {{1, 2, 3}, {"zuvi-white-porcelain", "zuvi-blueprint", "zuvi-purple-line"}, false, false},
    {{4}, {"graphite-minimal", "zen-whitespace", "zuvi-ink-line"}, false, false},
    {{5}, {"olive-journal", "zuvi-clay"}, false, false},
    {{6}, {"zuvi-rice-paper"}, false, false},
    {{7}, {"zuvi-red-annotation"}, false, false},
    {{8}, {"zuvi-apricot-paper"}, true, false},
    {{9}, {"zuvi-plain-paper"}, true, false},
    {{10}, {"zuvi-fluorite"}, false, true},
    {{11, 12}, {"zuvi-neon", "zuvi-orange-clay"}, false, false},
    {{13}, {"zuvi-cinnabar"}, false, false},
    {{14}, {"zuvi-gold-foil"}, true, false},
    {{15}, {"zuvi-bamboo-slip"}, true, false},
    {{16}, {"zuvi-green-letter"}, false, false},
    {{17, 18, 100, 255}, {}, false, false},
};

constexpr std::string_view SERIF = "Georgia,'Songti SC','SimSun',serif";
constexpr std::string_view SANS = "-apple-system,'PingFang SC','Microsoft YaHei',sans-serif";

TEST(PageSettings, FollowStyleIndex) {
    const auto themes = default_themes();
    std::size_t listed = 0;
    for (const StyleRow& row : STYLES) {
        // Holds views of the ids inside themes, so the loop must take each theme by reference;
        // views into a copy would dangle after the iteration.
        std::set<std::string_view> carriers;
        for (const auto& t : themes)
            for (auto i : row.indices)
                if (t.style_index == i) carriers.insert(t.id);
        EXPECT_EQ(carriers, std::set<std::string_view>(row.ids.begin(), row.ids.end()));
        listed += carriers.size();

        for (auto i : row.indices) {
            // A copy of the first theme with only the index and light_bg changed, so a result that
            // depended on the id or another field would not match. The made-up colour proves that
            // the background is read from light_bg.
            Theme t = themes.front();
            t.style_index = i;
            t.light_bg = "#ABCDEF";
            SCOPED_TRACE(static_cast<int>(i));
            EXPECT_EQ(page_font(t), row.serif ? SERIF : SANS);
            EXPECT_EQ(page_background(t), row.tinted ? "#ABCDEF" : "transparent");
            EXPECT_EQ(page_padding(t), row.tinted ? "24px 18px" : "0");
        }
    }
    // The groups add up to 22, so no theme's style index is left out of the table.
    EXPECT_EQ(listed, themes.size());
}

// Repeats the check on unchanged records: "#151515" is that theme's own light_bg from the colour
// table.
TEST(PageSettings, OnlyFluoriteGetsABackgroundAndPadding) {
    for (const auto& t : default_themes()) {
        const bool fluorite = t.id == "zuvi-fluorite";
        EXPECT_EQ(page_background(t), fluorite ? "#151515" : "transparent") << t.id;
        EXPECT_EQ(page_padding(t), fluorite ? "24px 18px" : "0") << t.id;
    }
}

TEST(PageSettings, PaddingFollowsTheBackgroundText) {
    Theme t = *get_theme("zuvi-fluorite");
    // The style index still asks for a tint, yet padding goes by the resulting background text.
    // "transparent" means no padding, while an empty text is not "transparent" and keeps it.
    t.light_bg = "transparent";  // an override may say so
    EXPECT_EQ(page_background(t), "transparent");
    EXPECT_EQ(page_padding(t), "0");
    t.light_bg = "";
    EXPECT_EQ(page_background(t), "");
    EXPECT_EQ(page_padding(t), "24px 18px");
}

struct EscapeCase {
    std::string_view in, out;
};

TEST(EscapeHtml, ReplacesExactlyFourCharacters) {
    // The input is read once, so the "&" of an entity just written is not escaped again, but one
    // already in the input is: "&amp;" becomes "&amp;amp;". The apostrophe passes unchanged.
    const std::vector<EscapeCase> cases = {
        {"", ""},
        {"<&>\"'", "&lt;&amp;&gt;&quot;'"},
        {"&amp;", "&amp;amp;"},
        {"plain text", "plain text"},
        {"中文“引号”　全角", "中文“引号”　全角"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"\t\r\n\x01\x7f", "\t\r\n\x01\x7f"},
        {"\"\"", "&quot;&quot;"},
        {"😀&", "😀&amp;"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_html(c.in), c.out) << c.in;
}

TEST(EscapeHtml, KeepsBytesOfInvalidUtf8AndNulls) {
    // The explicit lengths keep the null byte in both strings. Of the 5 input bytes only "<"
    // changes, into 4, which makes 8.
    const std::string in("\xE4\xB8<\0\xFF", 5);
    EXPECT_EQ(escape_html(in), std::string("\xE4\xB8&lt;\0\xFF", 8));
}

TEST(EscapeHtml, OutputIsValidUtf8ForValidInput) {
    const std::string in = "标题 <b> & \"引用\" 😀";
    // Tests the sample itself first, so that a failure of the next line can only come from the
    // escaping.
    ASSERT_TRUE(quorvel::engine::text::is_valid_utf8(in));
    EXPECT_TRUE(quorvel::engine::text::is_valid_utf8(escape_html(in)));
}

}  // namespace
