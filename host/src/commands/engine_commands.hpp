#pragma once
// The engine commands: wire records in, engine calls, wire records out.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/theme.hpp"
#include "wire/records.hpp"

namespace quorvel::commands {

std::vector<bridge::ThemeMetaList> list_themes();

// Exact id; null (nullopt) when no built-in theme has it.
std::optional<bridge::ThemeMeta> get_theme_detail(std::string_view theme_id);

// Renders and hands the report's wire form to `answer`, which must be done with it on return.
void gzh_render(const bridge::GzhRenderArgs& args, const std::function<void(const bridge::OrderedJson&)>& answer);
bridge::GzhReportDto gzh_validate(std::string_view html);
std::string gzh_wrap_preview(std::string_view html, std::string_view title);
bridge::LumoraPlanResult lumora_plan(const bridge::LumoraPlanArgs& args);

// The mappings gzh_render uses, visible for tests.
engine::gzh::KeywordMode keyword_mode_of(std::string_view mode);
engine::gzh::ThemeOverride theme_override_of(const bridge::ThemeMeta& meta);
engine::gzh::GzhOptions render_options(const bridge::GzhRenderArgs& args);
bridge::ThemeMeta theme_meta_of(const engine::theme::Theme& theme);

}  // namespace quorvel::commands
