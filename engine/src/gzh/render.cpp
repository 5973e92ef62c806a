// The article pipeline: theme, parse, numbered and kickered sections, keyword emphasis,
// sign-off, outer wrapper and the paste-compatibility report.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gzh/keyword_scratch.hpp"
#include "gzh/sections.hpp"
#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/theme.hpp"
#include "theme/markup.hpp"

namespace quorvel::engine::gzh {

namespace {

constexpr std::string_view IDEOGRAPHIC_SPACE = "\xE3\x80\x80";  // U+3000
constexpr std::string_view INFINITY_SIGN = "\xE2\x88\x9E";      // U+221E

constexpr std::array<std::string_view, 5> CLOSING_WORDS{"总结", "结语", "结论", "最后", "收尾"};

struct KickerRule {
    std::string_view word;
    std::string_view kicker;
};

constexpr std::array<KickerRule, 15> KICKERS{{
    {"实测", "TEST"},
    {"教程", "TUTORIAL"},
    {"指南", "GUIDE"},
    {"入门", "START"},
    {"原理", "HOW"},
    {"对比", "VS"},
    {"案例", "CASE"},
    {"建议", "TIPS"},
    {"背景", "BACKGROUND"},
    {"步骤", "STEPS"},
    {"思考", "THOUGHTS"},
    {"总结", "SUMMARY"},
    {"结论", "CONCLUSION"},
    {"实践", "PRACTICE"},
    {"复盘", "REVIEW"},
}};

// Rendered articles run to about five bytes of markup per byte of Markdown, plus the fixed
// blocks (title, contents, sign-off).
constexpr std::size_t OUTPUT_PER_INPUT_BYTE = 6;
constexpr std::size_t OUTPUT_BASE_BYTES = 8192;
// Beyond this the string grows as it needs to rather than claiming memory up front.
constexpr std::size_t MAX_RESERVED_INPUT = std::size_t{32} << 20;

bool contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

theme::Theme pick_theme(std::string_view id) {
    if (!id.empty()) {
        if (auto found = theme::get_theme(id)) return std::move(*found);
    }
    auto all = theme::default_themes();
    return all.empty() ? theme::Theme{} : std::move(all.front());
}

// Replaces the look, never the identity: id, name and style_index stay the picked theme's.
void apply_override(theme::Theme& t, const ThemeOverride& o) { static_cast<theme::ThemeLook&>(t) = o; }

// Theme values may come from an override the user typed, so they are escaped like the
// renderers escape them: a stray quote must not end the style attribute.
std::string rule_block(const theme::Theme& t) {
    std::string out =
        "<section style=\"margin:28px 0;text-align:center;\"><span style=\"display:inline-block;"
        "width:40px;height:3px;border-radius:2px;background:";
    out += theme::escape_html(t.primary);
    out += ";opacity:0.5;\"></span></section>";
    return out;
}

// The outer wrapper is written first and the body appended to it in place: the article is
// several times the size of its Markdown, and growing and then copying it would cost more
// than everything else the pipeline does.
void open_outer_section(std::string& out, const theme::Theme& t, std::size_t markdown_size) {
    out.clear();
    out.reserve(std::min(markdown_size, MAX_RESERVED_INPUT) * OUTPUT_PER_INPUT_BYTE + OUTPUT_BASE_BYTES);
    out += "<section style=\"font-family:";
    theme::detail::append_escaped(out, theme::page_font(t));
    out += ";background:";
    theme::detail::append_escaped(out, theme::page_background(t));
    out += ";padding:";
    theme::detail::append_escaped(out, theme::page_padding(t));
    out += ";\">";
}

struct BlockRenderer {
    const theme::Theme& theme;
    const theme::detail::RunTags& tags;
    const GzhOptions& options;
    std::size_t& counter;
    std::string& out;
    KeywordScratch& keyword_scratch;
    std::vector<std::string>& keywords;

    std::string normalised(std::string_view s) const { return norm(options.fullwidth_punct, s); }

    // A quote's runs with their punctuation normalised; code keeps what the author typed.
    std::vector<markdown::Inline> normalised_runs(std::string_view s) const {
        std::vector<markdown::Inline> runs = markdown::parse_inline(s);
        if (options.fullwidth_punct)
            for (auto& run : runs)
                if (run.kind != markdown::Inline::Code) run.text = normalised(run.text);
        return runs;
    }

    void operator()(const markdown::Block::Intro& b) const {
        theme::detail::append_intro(out, theme, tags, normalised_runs(b.text));
    }

    void operator()(const markdown::Block::Heading& b) const {
        if (b.level == 2) {
            const std::string plain = plain_heading_text(b.text);
            const std::string number = section_number(plain, options.auto_number, counter);
            out += theme.render_heading(number, section_kicker(plain), normalised(b.text));
        } else {
            out += theme.render_subheading(normalised(b.text));
        }
    }

    void operator()(const markdown::Block::Paragraph& b) const {
        switch (options.keyword_mode) {
            case KeywordMode::Ai: paragraph(b.runs, options.ai_keywords); break;
            case KeywordMode::Off: paragraph(b.runs, {}); break;
            case KeywordMode::Heuristic:
                keyword_scratch.extract(b.runs, keywords);
                paragraph(b.runs, keywords);
                break;
        }
    }

    void operator()(const markdown::Block::Tags& b) const { paragraph(b.runs, {}); }

    // Paragraphs are most of an article: they go straight into the output.
    void paragraph(const std::vector<markdown::Inline>& runs, const std::vector<std::string>& keywords) const {
        theme::detail::append_paragraph(out, theme, tags, runs, keywords);
    }
    void operator()(const markdown::Block::Quote& b) const {
        theme::detail::append_quote(out, theme, tags, normalised_runs(b.text));
    }
    void operator()(const markdown::Block::Code& b) const { theme::detail::append_code(out, b.lang, b.code); }
    void operator()(const markdown::Block::Image& b) const {
        theme::detail::append_image(out, theme, b.alt, b.url, b.gif);
    }
    void operator()(const markdown::Block::List& b) const {
        theme::detail::append_list(out, theme, tags, b.ordered, b.items);
    }
    void operator()(const markdown::Block::Table& b) const {
        theme::detail::append_table(out, theme, tags, b.header, b.rows);
    }
    void operator()(const markdown::Block::Rule&) const { out += rule_block(theme); }
};

}  // namespace

std::string plain_heading_text(std::string_view heading) {
    std::string out;
    out.reserve(heading.size());
    for (std::size_t i = 0; i < heading.size();) {
        if (heading[i] == ' ') {
            ++i;
        } else if (heading.substr(i, IDEOGRAPHIC_SPACE.size()) == IDEOGRAPHIC_SPACE) {
            i += IDEOGRAPHIC_SPACE.size();
        } else {
            out.push_back(heading[i++]);
        }
    }
    return out;
}

std::string_view section_kicker(std::string_view plain) {
    for (const auto& rule : KICKERS)
        if (contains(plain, rule.word)) return rule.kicker;
    return "SECTION";
}

std::string section_number(std::string_view plain, bool auto_number, std::size_t& counter) {
    if (!auto_number) return {};
    for (const auto word : CLOSING_WORDS)
        if (contains(plain, word)) return std::string(INFINITY_SIGN);
    ++counter;
    std::string digits = std::to_string(counter);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return digits;
}

std::vector<std::string> collect_toc_headings(const markdown::Document& doc) {
    std::vector<std::string> out;
    for (const auto& block : doc.blocks) {
        if (const auto* h = std::get_if<markdown::Block::Heading>(&block.value); h && h->level == 2)
            out.push_back(h->text);
    }
    return out;
}

void render_into(GzhReport& report, std::string_view markdown, const GzhOptions& options) {
    theme::Theme t = pick_theme(options.theme_id);
    if (options.theme_override) apply_override(t, *options.theme_override);

    const markdown::Document doc = markdown::parse(markdown);
    const std::vector<std::string> toc = collect_toc_headings(doc);

    std::string& html = report.html;
    open_outer_section(html, t, markdown.size());
    if (doc.title) html += t.render_title(norm(options.fullwidth_punct, *doc.title));
    if (options.toc && !toc.empty()) html += t.render_toc(toc);

    std::size_t counter = 0;
    const theme::detail::RunTags tags(t);
    KeywordScratch keyword_scratch;
    std::vector<std::string> keywords;
    const BlockRenderer renderer{t, tags, options, counter, html, keyword_scratch, keywords};
    for (const auto& block : doc.blocks) std::visit(renderer, block.value);

    html += t.render_signoff(options.author, options.bio);
    html += "</section>";

    ValidationReport checked = validate(html);
    report.errors = std::move(checked.errors);
    report.warnings = std::move(checked.warnings);
    report.leaf_count = checked.leaf_count;
}

std::expected<GzhReport, std::string> render(std::string_view markdown, const GzhOptions& options) {
    GzhReport report;
    render_into(report, markdown, options);
    return report;
}

}  // namespace quorvel::engine::gzh
