#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::engine::gzh {

namespace {

constexpr std::size_t CHUNK_CHARS = 5;
constexpr std::size_t MAX_KEYWORDS = 3;

constexpr std::array<std::string_view, 17> STOP_WORDS{
    "我们", "可以", "一个", "这个", "那个", "因为", "所以", "但是", "如果",
    "这些", "那些", "已经", "就是", "这样", "那样", "什么", "怎么",
};

bool is_stop_word(std::string_view chunk) {
    return std::find(STOP_WORDS.begin(), STOP_WORDS.end(), chunk) != STOP_WORDS.end();
}

struct Tally {
    std::string_view phrase;
    std::size_t first_position;  // character index where the phrase was first cut
    std::size_t count;
};

}  // namespace

std::vector<std::string> extract_keywords(const std::vector<markdown::Inline>& runs) {
    std::string joined;
    for (const markdown::Inline& run : runs) joined += run.text;
    const std::string_view s = joined;

    // The tally keeps first-met order; an open-addressing index finds an entry, so a paragraph
    // with many distinct phrases stays linear. A chunk takes three bytes a character or more,
    // so there are at most size / 6 of them; twice that many slots keep the probes short.
    std::vector<Tally> tally;
    std::size_t slots = 16;
    while (slots < s.size() / 3) slots <<= 1;
    std::vector<std::uint32_t> index(slots, 0);  // tally position + 1; 0 is an empty slot
    const auto find_or_add = [&](std::string_view chunk, std::size_t first) -> Tally& {
        std::size_t h = std::hash<std::string_view>{}(chunk) & (slots - 1);
        while (index[h] != 0) {
            Tally& t = tally[index[h] - 1];
            if (t.phrase == chunk) return t;
            h = (h + 1) & (slots - 1);
        }
        tally.push_back({chunk, first, 0});
        index[h] = static_cast<std::uint32_t>(tally.size());
        return tally.back();
    };

    std::size_t pos = 0;    // byte offset
    std::size_t chars = 0;  // character index of pos
    while (pos < s.size()) {
        text::Char c = text::decode(s, pos);
        if (!text::is_cjk(c.cp)) {
            pos += c.len;
            ++chars;
            continue;
        }
        const std::size_t start = pos;
        const std::size_t start_char = chars;
        std::size_t length = 0;
        while (length < CHUNK_CHARS && pos < s.size()) {
            c = text::decode(s, pos);
            if (!text::is_cjk(c.cp)) break;
            pos += c.len;
            ++length;
        }
        chars += length;
        const std::string_view chunk = s.substr(start, pos - start);
        if (length == 1 || (length == 2 && is_stop_word(chunk))) continue;

        ++find_or_add(chunk, start_char).count;
    }

    std::stable_sort(tally.begin(), tally.end(), [](const Tally& a, const Tally& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.first_position < b.first_position;
    });

    std::vector<std::string> keywords;
    for (std::size_t k = 0; k < tally.size() && k < MAX_KEYWORDS; ++k)
        keywords.emplace_back(tally[k].phrase);
    return keywords;
}

}  // namespace quorvel::engine::gzh
