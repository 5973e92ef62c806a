#include <array>

#include "quorvel/engine/lumora.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::lumora {

namespace {

constexpr std::size_t SHORT_TITLE_CHARS = 10;

constexpr std::array<std::string_view, 18> LEADING_WORDS{
    "如何", "怎么", "为什么", "怎样",   "盘点", "推荐", "详解", "一文搞懂", "深度",
    "彻底", "从零", "手把手", "保姆级", "超全", "最新", "2024", "2025",     "2026",
};

constexpr std::array<std::string_view, 7> FILLER_WORDS{
    "的", "了", "啊", "呢", "吧", "全攻略", "指南",
};

bool is_dropped_punctuation(char32_t cp) {
    switch (cp) {
        case U'!':
        case U',':
        case U'.':
        case U':':
        case U';':
        case U'?':
        case U'！':
        case U'，':
        case U'：':
        case U'；':
        case U'？':
        case U'、':
        case U'。': return true;
        default: return false;
    }
}

// Removes every occurrence, left to right, without re-reading what was just joined.
std::string remove_all(std::string_view s, std::string_view word) {
    std::string out;
    out.reserve(s.size());
    for (;;) {
        const std::size_t at = s.find(word);
        out.append(s.substr(0, at));
        if (at == std::string_view::npos) break;
        s.remove_prefix(at + word.size());
    }
    return out;
}

}  // namespace

// Byte searches for the Chinese words are safe: a match starts at a lead byte, and the
// decoder never takes a lead byte into an earlier character, so matches fall on character
// boundaries even when invalid bytes are mixed in.
std::string shorten_title(std::string_view title) {
    std::string kept;
    kept.reserve(title.size());
    for (std::size_t pos = 0; pos < title.size();) {
        const text::Char c = text::decode(title, pos);
        if (!text::is_white_space(c.cp) && !is_dropped_punctuation(c.cp)) kept.append(title.substr(pos, c.len));
        pos += c.len;
    }

    std::string_view rest = kept;
    for (std::string_view word : LEADING_WORDS)
        if (rest.starts_with(word)) rest.remove_prefix(word.size());

    std::string cut(rest);
    for (std::string_view word : FILLER_WORDS) cut = remove_all(cut, word);

    const std::string_view head = std::string_view(cut).substr(0, text::char_offset(cut, SHORT_TITLE_CHARS));
    return std::string(text::trim(head));
}

}  // namespace quorvel::engine::lumora
