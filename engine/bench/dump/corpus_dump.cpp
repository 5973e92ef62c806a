// Writes everything the article pipeline answers for a fixed set of inputs to one file: the
// benchmark corpora in every theme and option mix, and many random texts made of the tokens
// that steer the reader, the renderers and the validator. Two builds of the engine agree byte
// for byte exactly when their dumps are equal (compare them with cmp).
//
//   engine_corpus_dump OUT_FILE [RANDOM_CASES]
//
// With --corpora it writes the two benchmark corpora and the benchmark theme's look instead,
// for benchmarks of other renderers over the same texts:
//
//   engine_corpus_dump --corpora DIR    (DIR/chinese.md, DIR/english.md, DIR/theme.json)
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "../corpora.hpp"
#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/theme.hpp"

namespace gzh = quorvel::engine::gzh;
namespace md = quorvel::engine::markdown;
namespace theme = quorvel::engine::theme;
using quorvel::bench::Rng;

namespace {

// Tokens that matter to some step: marks, block starts, references, validator texts in both
// letter cases, characters that lower-case to ASCII, and bytes that are no UTF-8.
// clang-format off
const std::vector<std::string_view> TOKENS{
    "**", "==", "++", "~~", "`", "<u>", "</u>", "\\", "\\*", "\n", "\n\n", "\r\n", "# ", "## ", "### ",
    "> ", ">> ", "- ", "* ", "1. ", "| ", " |", "|---|---|\n", "---", "```", "```js\n", "![图](qv-image://a)",
    "![a](x.gif)", "<!-- quorvel-tags:start -->\n", "<!-- quorvel-tags:end -->\n", "---\ntitle: \"标题\"\n",
    "公众号", "排版", "效率", "写作", "我们", "可以", "内容", "读者", "实测", "总结", "案例", "思考",
    "the ", "article ", "Leaf ", "code ", ",", ".", "!", "?", ":", ";", "\"", "'", "，", "。", "“", "”",
    "&amp;", "&quot;", "&#x4e2d;", "&#20013;", "&lt;", "&", "<", ">", "<span leaf=\"\">", "</span>",
    "<p>", "</p>", "<br/>", "<div", "<STYLE>", "<Script", " class=", " ID=", "position: fixed",
    "Position: Absolute", "float:", "@media", "@IMPORT", "display:grid", "var(--", "url(", ".WOFF",
    ".ttf", "monospace", "White-Space:Pre", "Consolas", "courier", "\xE2\x84\xAA", "\xC4\xB0",
    "\xE4\xB8", "\xFF", "\x80", "\xC3", " ", "  ", "\t", "\xE3\x80\x80", "\xC2\xA0", "x", "AI ", "中",
    "文"};
// clang-format on

std::string random_text(Rng& rng, std::size_t tokens) {
    std::string s;
    for (std::size_t i = 0; i < tokens; ++i) s += TOKENS[rng.below(TOKENS.size())];
    return s;
}

void put(std::ostream& out, std::string_view label, std::string_view value) {
    out << label << ' ' << value.size() << '\n' << value << '\n';
}

void put_report(std::ostream& out, std::string_view name, const gzh::GzhReport& r) {
    put(out, "case", name);
    put(out, "html", r.html);
    for (const auto& e : r.errors) put(out, "error", e);
    for (const auto& w : r.warnings) put(out, "warning", w);
    out << "leaves " << r.leaf_count << '\n';
}

void put_validation(std::ostream& out, std::string_view name, const gzh::ValidationReport& r) {
    put(out, "case", name);
    for (const auto& e : r.errors) put(out, "error", e);
    for (const auto& w : r.warnings) put(out, "warning", w);
    out << "leaves " << r.leaf_count << '\n';
}

gzh::GzhOptions variant(std::size_t v, std::string_view theme_id) {
    gzh::GzhOptions o = quorvel::bench::options();
    o.theme_id = std::string(theme_id);
    switch (v % 4) {
        case 0: break;
        case 1:
            o.fullwidth_punct = false;
            o.auto_number = false;
            o.toc = false;
            o.keyword_mode = gzh::KeywordMode::Off;
            o.author = "";
            o.bio = "";
            break;
        case 2:
            o.keyword_mode = gzh::KeywordMode::Ai;
            o.ai_keywords = {"排版", "效率方法", "the article", "a&b<\"", "x", "", "公众号排版", "\xE4\xB8"};
            break;
        case 3: {
            gzh::ThemeOverride t;
            t.primary = "#123\"><b>";
            t.light_bg = "rgba(1,2,3,.5)";
            t.light_tag = "&amp;";
            t.dark_text = "#000";
            t.title_color = "red";
            t.h1_font_size = 30;
            t.h2_font_size = 20;
            t.body_font_size = 15;
            t.body_color = "#333";
            t.rule_color = "<eee>";
            t.underline_css = "border-bottom:1px solid \"red\"";
            t.minimal = true;
            o.theme_override = t;
            break;
        }
    }
    return o;
}

// The look as one flat JSON object. Theme values are plain CSS text; quotes and backslashes
// are escaped all the same.
std::string look_json(const theme::Theme& t) {
    std::string out = "{";
    const auto key = [&](std::string_view name) {
        if (out.size() > 1) out += ",";
        out += "\n  \"";
        out += name;
        out += "\": ";
    };
    const auto value = [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
            out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::string>) {
            out += '"';
            for (const char c : v) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            out += '"';
        } else {
            out += std::to_string(v);
        }
    };
#define QUORVEL_LOOK_JSON(type, name) \
    key(#name);                       \
    value(t.name);
    QUORVEL_THEME_LOOK_FIELDS(QUORVEL_LOOK_JSON)
#undef QUORVEL_LOOK_JSON
    key("id");
    value(t.id);
    out += "\n}\n";
    return out;
}

int write_corpora(const std::string& dir) {
    const auto look = theme::get_theme(quorvel::bench::options().theme_id);
    if (!look) {
        std::cerr << "engine_corpus_dump: the benchmark theme is missing\n";
        return 1;
    }
    const std::array<std::pair<const char*, std::string>, 3> files{{
        {"chinese.md", quorvel::bench::article(500 * 1024)},
        {"english.md", quorvel::bench::english_article(500 * 1024)},
        {"theme.json", look_json(*look)},
    }};
    for (const auto& [name, body] : files) {
        const std::string path = dir + "/" + name;
        std::ofstream f(path, std::ios::binary);
        f << body;
        f.flush();
        if (!f) {
            std::cerr << "engine_corpus_dump: could not write " << path << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--corpora") return write_corpora(argv[2]);
    if (argc < 2) {
        std::cerr << "usage: engine_corpus_dump OUT_FILE [RANDOM_CASES] | --corpora DIR\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    const std::size_t random_cases = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4000;

    // The full corpora as the benchmark renders them.
    const std::string chinese = quorvel::bench::article(500 * 1024);
    const std::string english = quorvel::bench::english_article(500 * 1024);
    put_report(out, "chinese-500k", *gzh::render(chinese, quorvel::bench::options()));
    put_report(out, "english-500k", *gzh::render(english, quorvel::bench::options()));

    // Smaller articles in every theme and option mix.
    const std::string zh_small = quorvel::bench::article(24 * 1024);
    const std::string en_small = quorvel::bench::english_article(24 * 1024);
    for (const auto& t : theme::default_themes()) {
        for (std::size_t v = 0; v < 4; ++v) {
            const std::string id = t.id + "/" + std::to_string(v);
            put_report(out, "zh/" + id, *gzh::render(zh_small, variant(v, t.id)));
            put_report(out, "en/" + id, *gzh::render(en_small, variant(v, t.id)));
        }
    }

    // Random texts through every public step.
    Rng rng{2026};
    const auto themes = theme::default_themes();
    for (std::size_t c = 0; c < random_cases; ++c) {
        const std::string name = "random/" + std::to_string(c);
        const std::string text = random_text(rng, 1 + rng.below(120));
        gzh::GzhOptions o = variant(rng.below(4), themes[rng.below(themes.size())].id);
        if (o.keyword_mode == gzh::KeywordMode::Ai)
            for (std::size_t k = rng.below(5); k > 0; --k) o.ai_keywords.push_back(random_text(rng, 1 + rng.below(3)));
        put_report(out, name, *gzh::render(text, o));
        put_validation(out, name + "/validate", gzh::validate(text));

        const std::vector<md::Inline> runs = md::parse_inline(text);
        for (const auto& run : runs) put(out, std::string("run") + std::to_string(run.kind), run.text);
        for (const auto& k : gzh::extract_keywords(runs)) put(out, "keyword", k);
        std::vector<std::string> keywords;
        for (std::size_t k = rng.below(6); k > 0; --k) keywords.push_back(random_text(rng, 1 + rng.below(3)));
        put(out, "text_with_keywords", themes[c % themes.size()].text_with_keywords(text, keywords));
        put(out, "norm", gzh::norm(true, text));
        put(out, "escape", theme::escape_html(text));
    }
    out.flush();
    if (!out) {
        std::cerr << "engine_corpus_dump: could not write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
