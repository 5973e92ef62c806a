#include "commands/engine_commands.hpp"

#include "quorvel/engine/lumora.hpp"

namespace quorvel::commands {

namespace gzh = engine::gzh;
namespace lumora = engine::lumora;

bridge::ThemeMeta theme_meta_of(const engine::theme::Theme& t) {
    return bridge::ThemeMeta{static_cast<const engine::theme::ThemeLook&>(t), t.id, t.name};
}

std::vector<bridge::ThemeMetaList> list_themes() {
    std::vector<bridge::ThemeMetaList> out;
    for (auto& t : engine::theme::default_themes()) {
        out.push_back({std::move(t.id), std::move(t.name), std::move(t.primary)});
    }
    return out;
}

std::optional<bridge::ThemeMeta> get_theme_detail(std::string_view theme_id) {
    auto theme = engine::theme::get_theme(theme_id);
    if (!theme) return std::nullopt;
    return theme_meta_of(*theme);
}

gzh::KeywordMode keyword_mode_of(std::string_view mode) {
    if (mode == "ai") return gzh::KeywordMode::Ai;
    if (mode == "off") return gzh::KeywordMode::Off;
    return gzh::KeywordMode::Heuristic;
}

// Which theme is overridden is chosen by theme_id alone, so id and name stay behind.
gzh::ThemeOverride theme_override_of(const bridge::ThemeMeta& m) { return m; }

gzh::GzhOptions render_options(const bridge::GzhRenderArgs& a) {
    gzh::GzhOptions o;
    o.theme_id = a.theme_id;
    o.author = a.author;
    o.bio = a.bio;
    o.ai_keywords = a.ai_keywords;
    if (a.theme_override) o.theme_override = theme_override_of(*a.theme_override);
    o.fullwidth_punct = a.fullwidth_punct;
    o.auto_number = a.auto_number;
    o.toc = a.toc;
    o.keyword_mode = keyword_mode_of(a.keyword_mode);
    return o;
}

void gzh_render(const bridge::GzhRenderArgs& args, const std::function<void(const bridge::OrderedJson&)>& answer) {
    // The page renders the article on every change, so each thread keeps one report that the
    // engine rewrites in place. Its html moves into the reply and back once the reply is
    // written: the buffer grows once, to the largest article seen, and is never copied.
    thread_local gzh::GzhReport kept;
    gzh::render_into(kept, args.markdown, render_options(args));
    bridge::OrderedJson reply = bridge::to_wire(
        bridge::GzhReportDto{std::move(kept.html), std::move(kept.errors), std::move(kept.warnings), kept.leaf_count});
    answer(reply);
    kept.html = std::move(reply["html"].get_ref<std::string&>());
}

bridge::GzhReportDto gzh_validate(std::string_view html) {
    auto v = gzh::validate(html);
    return bridge::GzhReportDto{"", std::move(v.errors), std::move(v.warnings), v.leaf_count};
}

std::string gzh_wrap_preview(std::string_view html, std::string_view title) { return gzh::wrap_preview(html, title); }

bridge::LumoraPlanResult lumora_plan(const bridge::LumoraPlanArgs& args) {
    // The density stays a 32-bit float all the way, as the recipes' thresholds are.
    const float density = args.density;
    auto recipe = lumora::select_layout(lumora::Category::parse_lossy(args.category), args.prefer_swiss, density);
    return bridge::LumoraPlanResult{
        .recipe_id = std::move(recipe.id),
        .recipe_label = std::move(recipe.label),
        .family = recipe.family == lumora::RecipeFamily::Swiss ? "swiss" : "editorial",
        .short_title = lumora::shorten_title(args.title),
    };
}

}  // namespace quorvel::commands
