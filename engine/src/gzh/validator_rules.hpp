#pragma once
// What the validator looks for in article HTML. All of it is found in the one pass of the tag
// walk: the substring rules, the external-font texts, and the words that mark leaf spans and
// code-styled elements inside a tag.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gzh/pattern_set.hpp"

namespace quorvel::engine::gzh::rules {

struct SubstringRule {
    std::string_view pattern;
    std::string_view message;
};

inline constexpr std::array<SubstringRule, 15> SUBSTRING_RULES{{
    {"<style", "<style> 标签会被过滤，样式必须内联"},
    {"<script", "<script> 标签会被过滤"},
    {"<div", "<div> 会被改写，请用 <section>"},
    {"<link", "外部 <link>（CSS/字体）会被过滤"},
    {" class=", "class 属性会被剥离，请用内联 style"},
    {" id=", "id 属性会被剥离"},
    {"position: fixed", "position fixed 不被支持"},
    {"position: absolute", "position absolute 不被支持"},
    {"position: sticky", "position sticky 不被支持"},
    {"float:", "float 不被支持"},
    {"@media", "@media 媒体查询不被支持"},
    {"@keyframes", "@keyframes 动画不被支持"},
    {"@import", "@import 不被支持"},
    {"display:grid", "display:grid 不被支持，请用 flex"},
    {"var(--", "CSS 变量 var(--x) 不被支持，请写死值"},
}};

inline constexpr std::string_view FONT_URL = "url(";
inline constexpr std::array<std::string_view, 4> FONT_EXTENSIONS{".woff", ".ttf", ".otf", ".eot"};

// Words looked for inside one tag: "leaf", then the marks of a code-styled element.
inline constexpr std::array<std::string_view, 5> TAG_WORDS{"leaf", "monospace", "white-space:pre", "consolas",
                                                           "courier"};

// Bit positions in one pattern set: the rules in table order, then "url(", the font
// extensions and the tag words.
inline constexpr std::size_t URL_BIT = SUBSTRING_RULES.size();
inline constexpr std::size_t FIRST_EXTENSION_BIT = URL_BIT + 1;
inline constexpr std::size_t FIRST_TAG_WORD_BIT = FIRST_EXTENSION_BIT + FONT_EXTENSIONS.size();
inline constexpr std::size_t PATTERN_COUNT = FIRST_TAG_WORD_BIT + TAG_WORDS.size();

inline constexpr std::uint32_t bits(std::size_t first, std::size_t count) {
    return ((std::uint32_t{1} << count) - 1) << first;
}
inline constexpr std::uint32_t EXTENSION_BITS = bits(FIRST_EXTENSION_BIT, FONT_EXTENSIONS.size());
inline constexpr std::uint32_t LEAF_WORD_BIT = bits(FIRST_TAG_WORD_BIT, 1);
inline constexpr std::uint32_t CODE_WORD_BITS = bits(FIRST_TAG_WORD_BIT + 1, TAG_WORDS.size() - 1);

inline constexpr std::array<std::string_view, PATTERN_COUNT> all_patterns() {
    std::array<std::string_view, PATTERN_COUNT> out{};
    for (std::size_t i = 0; i < SUBSTRING_RULES.size(); ++i) out[i] = SUBSTRING_RULES[i].pattern;
    out[URL_BIT] = FONT_URL;
    for (std::size_t i = 0; i < FONT_EXTENSIONS.size(); ++i) out[FIRST_EXTENSION_BIT + i] = FONT_EXTENSIONS[i];
    for (std::size_t i = 0; i < TAG_WORDS.size(); ++i) out[FIRST_TAG_WORD_BIT + i] = TAG_WORDS[i];
    return out;
}

using Patterns = PatternSet<PATTERN_COUNT, 200>;
inline constexpr Patterns PATTERNS{all_patterns()};

// The same without the tag words, which count only inside a tag: the text between tags is
// scanned with it. The bits are the same, as the tag words come last.
inline constexpr std::array<std::string_view, FIRST_TAG_WORD_BIT> text_patterns() {
    std::array<std::string_view, FIRST_TAG_WORD_BIT> out{};
    const auto all = all_patterns();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = all[i];
    return out;
}
using TextPatterns = PatternSet<FIRST_TAG_WORD_BIT, 200>;
inline constexpr TextPatterns TEXT_PATTERNS{text_patterns()};

}  // namespace quorvel::engine::gzh::rules
