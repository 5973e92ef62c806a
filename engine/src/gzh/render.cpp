// The article pipeline: theme, parse, numbered and kickered sections, keyword emphasis,
// sign-off, outer wrapper and the paste-compatibility report.
#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gzh/keyword_scratch.hpp"
#include "gzh/sections.hpp"
#include "markdown/views.hpp"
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

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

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
void append_rule(std::string& out, const theme::Theme& t) {
    out +=
        "<section style=\"margin:28px 0;text-align:center;\"><span style=\"display:inline-block;"
        "width:40px;height:3px;border-radius:2px;background:";
    theme::detail::append_escaped(out, t.primary);
    out += ";opacity:0.5;\"></span></section>";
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

using markdown::detail::DocView;
using markdown::detail::Run;

struct BlockRenderer {
    BlockRenderer(const theme::Theme& t, const theme::detail::RunTags& run_tags, const GzhOptions& o, DocView& d,
                  std::string& html)
        : theme(t), tags(run_tags), options(o), doc(d), out(html) {}

    const theme::Theme& theme;
    const theme::detail::RunTags& tags;
    const GzhOptions& options;
    DocView& doc;
    std::string& out;

    std::size_t counter = 0;
    KeywordScratch keyword_scratch;
    std::vector<std::string> keywords;
    theme::detail::KeywordSet keyword_set;
    theme::detail::InlineReader reader{doc.store};
    std::string plain;       // a heading without its spaces
    std::string normalised;  // a text with its punctuation normalised

    std::string_view normalise(std::string_view s) {
        if (!options.fullwidth_punct) return s;
        normalised.clear();
        append_norm(normalised, true, s);
        return normalised;
    }

    // A quote's runs with their punctuation normalised; code keeps what the author typed. The
    // normalised texts are kept with the document's.
    std::span<const Run> normalised_runs(std::string_view s) {
        reader.read(s);
        if (options.fullwidth_punct)
            for (Run& run : reader.runs)
                if (run.kind != markdown::Inline::Code) run.text = doc.store.keep(normalise(run.text));
        return reader.runs;
    }

    void operator()(const DocView::Intro& b) { theme::detail::append_intro(out, theme, tags, normalised_runs(b.text)); }

    void operator()(const DocView::Heading& b) {
        if (b.level == 2) {
            plain_heading_text_into(plain, b.text);
            const std::string number = section_number(plain, options.auto_number, counter);
            theme::detail::append_heading(out, theme, number, section_kicker(plain), normalise(b.text));
        } else {
            theme::detail::append_subheading(out, theme, normalise(b.text));
        }
    }

    void operator()(const DocView::Paragraph& b) {
        const std::span<const Run> runs = doc.runs_of(b.runs);
        switch (options.keyword_mode) {
            case KeywordMode::Ai: keyword_set.assign(options.ai_keywords); break;
            case KeywordMode::Off:
                keywords.clear();
                keyword_set.assign(keywords);
                break;
            case KeywordMode::Heuristic:
                keyword_scratch.extract(runs, keywords);
                keyword_set.assign(keywords);
                break;
        }
        theme::detail::append_paragraph(out, theme, tags, runs, keyword_set);
    }

    void operator()(const DocView::Tags& b) {
        theme::detail::append_paragraph(out, theme, tags, doc.runs_of(b.runs), theme::detail::KeywordSet{});
    }

    void operator()(const DocView::Quote& b) { theme::detail::append_quote(out, theme, tags, normalised_runs(b.text)); }
    void operator()(const DocView::Code& b) { theme::detail::append_code(out, b.lang, b.code); }
    void operator()(const DocView::Image& b) { theme::detail::append_image(out, theme, b.alt, b.url, b.gif); }
    void operator()(const DocView::List& b) {
        theme::detail::append_list(out, theme, tags, b.ordered, doc.texts_of(b.items), reader);
    }
    void operator()(const DocView::Table& b) {
        const std::string_view end = theme::detail::append_table_head(out, theme, tags, doc.texts_of(b.header), reader);
        for (const markdown::detail::Range row : doc.rows_of(b.rows))
            theme::detail::append_table_row(out, theme, tags, doc.texts_of(row), reader);
        out += end;
    }
    void operator()(const DocView::Rule&) { append_rule(out, theme); }
};

// Texts of the level-2 headings, in document order, as parsed.
std::vector<std::string_view> toc_headings(const DocView& doc) {
    std::vector<std::string_view> out;
    for (const auto& block : doc.blocks) {
        if (const auto* h = std::get_if<DocView::Heading>(&block); h && h->level == 2) out.push_back(h->text);
    }
    return out;
}

}  // namespace

std::string plain_heading_text(std::string_view heading) {
    std::string out;
    plain_heading_text_into(out, heading);
    return out;
}

void plain_heading_text_into(std::string& out, std::string_view heading) {
    out.clear();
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
    // The document points into the text, and the report's html is rewritten while it is read:
    // a text that lies in that html is read from a copy.
    std::string own_copy;
    const std::less<const char*> before;
    const char* const html_begin = report.html.data();
    if (!markdown.empty() && !before(markdown.data(), html_begin) &&
        before(markdown.data(), html_begin + report.html.size())) {
        own_copy.assign(markdown);
        markdown = own_copy;
    }

    theme::Theme t = pick_theme(options.theme_id);
    if (options.theme_override) apply_override(t, *options.theme_override);

    DocView doc;
    markdown::detail::read_document(markdown, doc);
    const std::vector<std::string_view> toc = toc_headings(doc);

    std::string& html = report.html;
    open_outer_section(html, t, markdown.size());
    if (doc.title) theme::detail::append_title(html, t, norm(options.fullwidth_punct, *doc.title));
    if (options.toc && !toc.empty()) theme::detail::append_toc(html, t, toc);

    const theme::detail::RunTags tags(t);
    BlockRenderer renderer(t, tags, options, doc, html);
    for (const auto& block : doc.blocks) std::visit(renderer, block);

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
