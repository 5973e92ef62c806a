#pragma once
// The article pipeline: keyword extraction, punctuation normaliser, render, validator and
// preview page.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/theme.hpp"

namespace quorvel::engine::gzh {

enum class KeywordMode : std::uint8_t { Heuristic, Ai, Off };

// A look that replaces the picked theme's; its id, name and layout stay the picked theme's.
using ThemeOverride = theme::ThemeLook;

struct GzhOptions {
    std::string theme_id;
    std::string author;
    std::string bio;
    std::vector<std::string> ai_keywords;
    std::optional<ThemeOverride> theme_override;
    bool fullwidth_punct = false;
    bool auto_number = false;
    bool toc = false;
    KeywordMode keyword_mode = KeywordMode::Heuristic;
};

struct GzhReport {
    std::string html;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::size_t leaf_count = 0;
};

struct ValidationReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::size_t leaf_count = 0;
};

// Always a report today: every input renders, and what is wrong with it goes into the report's
// errors and warnings. The error branch is the command's form, for a fault that stops a render.
std::expected<GzhReport, std::string> render(std::string_view markdown, const GzhOptions& options);

// The same report, written into `report` in place of what it held. Its html and lists keep
// their memory: a caller that renders on every keystroke keeps one report, and after the first
// render the article costs no fresh pages.
void render_into(GzhReport& report, std::string_view markdown, const GzhOptions& options);

ValidationReport validate(std::string_view html);
std::string wrap_preview(std::string_view html, std::string_view title);

std::vector<std::string> extract_keywords(const std::vector<markdown::Inline>& runs);
std::string norm(bool fullwidth, std::string_view text);

}  // namespace quorvel::engine::gzh
