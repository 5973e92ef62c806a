/*
 * Checks which keywords are picked from a paragraph's runs, and how ASCII punctuation touching
 * Chinese characters becomes full-width. Tables of fixed cases pin down each rule by example.
 * Random texts are then compared with reference_keywords, a slow, plain tally that serves as the
 * yardstick, so a deliberate change to the picking rules must be made there too. The generators
 * start from constant seeds, so a failing text comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gzh/keyword_scratch.hpp"
#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace gzh = quorvel::engine::gzh;
namespace md = quorvel::engine::markdown;
namespace text = quorvel::engine::text;
using md::Inline;

namespace {

// Gives one text run even for an empty string, which differs from the NoRuns case, where the list
// itself is empty.
std::vector<Inline> plain(std::string s) { return {Inline{Inline::Text, std::move(s)}}; }

// The name also becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores. The expected list is in rank order.
struct KeywordCase {
    const char* name;
    std::vector<Inline> runs;
    std::vector<std::string> expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }

class KeywordTest : public testing::TestWithParam<KeywordCase> {};

// Comparing whole vectors checks the order and number of keywords as well as the choice.
TEST_P(KeywordTest, Picks) { EXPECT_EQ(gzh::extract_keywords(GetParam().runs), GetParam().expected); }

// Stop words are matched against whole chunks only: 我们可以 stays although both halves are on the
// list. Neighbouring runs are read as one text, so a bold 效率 followed by a plain 效率 yields the
// single chunk 效率效率. A broken byte or a full stop separates chunks, which is why the two 效率 around
// one count as the same phrase.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, KeywordTest,
    testing::Values(
        KeywordCase{"NoRuns", {}, {}}, KeywordCase{"NoCjk", plain("Plain English text, 123."), {}},
        KeywordCase{"StopWordsSkipped", plain("我们，我们，效率，效率，效率"), {"效率"}},
        KeywordCase{"OnlyTwoCharacterChunksAreStopWords", plain("我们可以"), {"我们可以"}},
        KeywordCase{"EqualCountsByFirstPosition", plain("学习方法，写作技巧"), {"学习方法", "写作技巧"}},
        KeywordCase{"LongRunCutEveryFive", plain("学习方法和写作技巧"), {"学习方法和", "写作技巧"}},
        KeywordCase{"TwelveGivesFiveFiveTwo", plain("一二三四五六七八九十甲乙"), {"一二三四五", "六七八九十", "甲乙"}},
        KeywordCase{"ElevenDropsTheLastSingle", plain("一二三四五六七八九十甲"), {"一二三四五", "六七八九十"}},
        KeywordCase{"SingleCharactersSkipped", plain("我 你 他"), {}},
        KeywordCase{"RunKindsDoNotMatter", {Inline{Inline::Bold, "效率"}, Inline{Inline::Text, "效率"}}, {"效率效率"}},
        KeywordCase{"CodeRunsCount", {Inline{Inline::Code, "代码"}, Inline{Inline::Text, "，代码"}}, {"代码"}},
        KeywordCase{"AtMostThree", plain("甲乙，丙丁，戊己，庚辛"), {"甲乙", "丙丁", "戊己"}},
        KeywordCase{"HigherCountFirst", plain("乙丙，甲乙，甲乙，丁戊，丁戊，丁戊"), {"丁戊", "甲乙", "乙丙"}},
        KeywordCase{"ChineseFullStopIsNotCjk", plain("效率。效率"), {"效率"}},
        KeywordCase{"ExtensionACounts", plain("\xE3\x90\x80\xE3\x90\x81"), {"\xE3\x90\x80\xE3\x90\x81"}},
        KeywordCase{"ExtensionBDoesNotCount", plain("\xF0\xA0\x80\x80\xF0\xA0\x80\x81"), {}},
        KeywordCase{"FullWidthLettersDoNotCount", plain("ＡＢ"), {}},
        KeywordCase{"InvalidByteEndsChunk", plain("效率\xFF效率\xE4\xB8"), {"效率"}}),
    [](const testing::TestParamInfo<KeywordCase>& param_info) { return std::string(param_info.param.name); });

// The tally as first written: a list searched from the front for each chunk.
std::vector<std::string> reference_keywords(const std::string& s) {
    // The field first holds the character index of the phrase's earliest chunk. No two chunks
    // start at the same index, so it settles every tie in count.
    struct Entry {
        std::string phrase;
        std::size_t first;
        std::size_t count;
    };
    // All of these are two characters long, so the check below needs to look only at chunks of
    // that length.
    const std::vector<std::string> stops = {"我们", "可以", "一个", "这个", "那个", "因为", "所以", "但是", "如果",
                                            "这些", "那些", "已经", "就是", "这样", "那样", "什么", "怎么"};
    // Each character keeps its code point for the CJK test and its own bytes for rebuilding the
    // chunk exactly.
    std::vector<std::pair<char32_t, std::string>> chars;
    for (std::size_t pos = 0; pos < s.size();) {
        const text::Char c = text::decode(s, pos);
        chars.emplace_back(c.cp, s.substr(pos, c.len));
        // Relies on decode reporting a length of at least one for broken bytes too; a zero would
        // keep this loop from ending.
        pos += c.len;
    }
    std::vector<Entry> tally;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!text::is_cjk(chars[i].first)) {
            ++i;
            continue;
        }
        // A chunk ends at the fifth character or before the first one that is not CJK, and the
        // next may begin right behind it. Twelve characters in a row give starts 0, 5 and 10 with
        // lengths 5, 5 and 2.
        const std::size_t start = i;
        std::string chunk;
        while (i < chars.size() && i - start < 5 && text::is_cjk(chars[i].first)) chunk += chars[i++].second;
        // At least 1, since the character at start has passed the CJK test. Dropped chunks are
        // already behind i, so skipping them cannot stall the walk.
        const std::size_t n = i - start;
        if (n == 1 || (n == 2 && std::find(stops.begin(), stops.end(), chunk) != stops.end())) continue;
        auto it = std::find_if(tally.begin(), tally.end(), [&](const Entry& e) { return e.phrase == chunk; });
        // The start is stored at the first meeting only; later ones just raise the count.
        if (it == tally.end()) tally.push_back({chunk, start, 1});
        else ++it->count;
    }
    // Higher counts come first, then earlier starts. With 乙丙 once, 甲乙 twice and 丁戊 three times,
    // the order is 丁戊, 甲乙, 乙丙, wherever they stand in the text.
    std::stable_sort(tally.begin(), tally.end(), [](const Entry& a, const Entry& b) {
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    std::vector<std::string> out;
    for (std::size_t k = 0; k < tally.size() && k < 3; ++k) out.push_back(tally[k].phrase);
    return out;
}

TEST(KeywordTally, AgreesWithListTallyOnRandomTexts) {
    // So few characters make repeated chunks and equal counts common, and 我 next to 们 forms a stop
    // word. The other pieces break chunks, apart from U+3400, which counts as CJK.
    const std::vector<std::string> pieces = {"效", "率", "我", "们",           "写",  "作",
                                             "，", "a",  " ",  "\xE3\x90\x80", "\xFF"};
    // The standard fixes this generator's output, and taking remainders directly avoids the
    // distribution classes, whose results may differ between libraries.
    std::mt19937 rng(2024);
    for (int round = 0; round < 5000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
        // An assert stops at the first text that differs and prints it, instead of reporting
        // thousands of rounds.
        ASSERT_EQ(gzh::extract_keywords(plain(s)), reference_keywords(s)) << s;
    }
}

// Characters at both ends of the counted ranges and next to them, lone lead and continuation
// bytes, and ASCII, in long enough texts that several characters are judged at once.
TEST(KeywordTally, AgreesWithListTallyAtTheRangeEdges) {
    // The partial pieces can also join into whole characters: E4 B8 followed by B7 reads as
    // U+4E37, which lies inside the range.
    const std::vector<std::string> pieces = {"\xE3\x8F\xBF",  // U+33FF, just before the range
                                             "\xE3\x90\x80",  // U+3400
                                             "\xE4\xB6\xBF",  // U+4DBF
                                             "\xE4\xB7\x80",  // U+4DC0, between the ranges
                                             "\xE4\xB7\xBF",  // U+4DFF
                                             "\xE4\xB8\x80",  // U+4E00
                                             "\xE4\xB9\x90",  // U+4E50
                                             "\xE9\xBF\xBF",  // U+9FFF
                                             "\xEA\x80\x80",  // U+A000, just after
                                             "\xE3\x80\x82",  // the Chinese full stop
                                             "效",           "率", "\xE5", "\xB7", "\xE4\xB8", "a", " "};
    std::mt19937 rng(77);
    for (int round = 0; round < 5000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
        ASSERT_EQ(gzh::extract_keywords(plain(s)), reference_keywords(s)) << s;
    }
}

// A paragraph's runs are read as one text, and one set of buffers serves every paragraph of an
// article: a long paragraph before a short one leaves nothing behind.
TEST(KeywordTally, RunsAndReusedBuffersGiveTheSameKeywords) {
    // Pieces of several characters make chunks reach the limit of five more often, so cuts fall
    // inside pieces as well as between them.
    const std::vector<std::string> pieces = {"效", "率", "我",           "们",   "写",       "作",  "，",
                                             "a",  " ",  "\xE3\x90\x80", "\xFF", "效率写作", "可以"};
    std::mt19937 rng(2025);
    // Declared outside the loop so that each round meets what the last one left. The same goes for
    // got, which extract has to replace, not extend.
    gzh::KeywordScratch scratch;
    std::vector<std::string> got;
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        // Every tenth round draws up to 399 pieces and the others up to 29, so a short text
        // regularly follows a long one.
        const int n = static_cast<int>(rng() % (round % 10 == 0 ? 400 : 30));
        for (int k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
        std::vector<Inline> runs;
        for (std::size_t at = 0; at < s.size();) {
            // Lengths are in bytes, so a run may end in the middle of a three-byte character. The
            // result still matches only if the runs are joined before characters are decoded. At
            // the end of the text substr shortens the last run.
            const std::size_t len = 1 + rng() % 12;
            runs.push_back(Inline{rng() % 2 ? Inline::Text : Inline::Bold, s.substr(at, len)});
            at += len;
        }
        scratch.extract(md::detail::to_runs(runs), got);
        ASSERT_EQ(got, reference_keywords(s)) << s;
    }
}

TEST(KeywordTally, ManyDistinctPhrasesKeepFirstMetOrder) {
    // Every chunk distinct and met once: the answer is the first three chunks cut.
    std::string s;
    std::vector<std::string> chunks;
    // Makes 10000 pairs, the last ending at U+9C1F, still inside the counted range. Each character
    // is used once, so no chunk repeats.
    for (char32_t a = 0x4E00; a < 0x4E00 + 20000; a += 2) {
        std::string chunk;
        text::append_utf8(chunk, a);
        text::append_utf8(chunk, a + 1);
        chunks.push_back(chunk);
        // The comma ends the chunk; without it the text would be one long run cut into fives.
        s += chunk + ",";
    }
    EXPECT_EQ(gzh::extract_keywords(plain(s)), (std::vector<std::string>{chunks[0], chunks[1], chunks[2]}));
}

struct NormCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const NormCase& c, std::ostream* os) { *os << c.name; }

// Both tests below run over the same table, once with the conversion on and once with it off.
class NormTest : public testing::TestWithParam<NormCase> {};

TEST_P(NormTest, FullWidth) {
    const std::string out = gzh::norm(true, GetParam().input);
    EXPECT_EQ(out, GetParam().expected);
    // Each mark is replaced by exactly one character, so the character count stays the same even
    // though a comma grows from one byte to three.
    EXPECT_EQ(text::char_count(out), text::char_count(GetParam().input));
}

// With the flag off the text must come back byte for byte, including the cases with broken bytes.
TEST_P(NormTest, FlagOffKeepsText) { EXPECT_EQ(gzh::norm(false, GetParam().input), GetParam().input); }

// A mark changes when the character directly before or after it is CJK, as judged on the input. In
// 中,, the first comma touches 中 and changes, while the second has only a comma beside it and
// stays. Quotes do not pair up: each double quote becomes the left form and each apostrophe the
// right one.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormTest,
    testing::Values(
        NormCase{"Empty", "", ""}, NormCase{"CommaBetweenCjk", "你好,世界", "你好，世界"},
        NormCase{"EnglishKeepsComma", "Hello, world", "Hello, world"},
        NormCase{"DigitsKeepFullStop", "约3.14元", "约3.14元"},
        NormCase{"DoubleQuotesAlwaysLeft", "他说\"好\"", "他说“好“"}, NormCase{"ApostropheAlwaysRight", "'中'", "’中’"},
        NormCase{"SixMarks", "中,中.中!中?中:中;中", "中，中。中！中？中：中；中"},
        NormCase{"AfterCjkOnly", "好!", "好！"}, NormCase{"BeforeCjkOnly", ":好", "：好"},
        NormCase{"NeighboursJudgedOnInput", "中,,", "中，,"}, NormCase{"ChinesePunctuationIsNotCjk", "。,", "。,"},
        NormCase{"OtherAsciiKept", "中(a)-中", "中(a)-中"}, NormCase{"SpaceBreaksContact", "中 , 中", "中 , 中"},
        NormCase{"ExtensionA", "\xE3\x90\x80?", "\xE3\x90\x80？"},
        NormCase{"InvalidBytesPassThrough", "\xFF,中\xE4\xB8", "\xFF，中\xE4\xB8"},
        NormCase{"InvalidByteIsNotCjk", "中\xFF,", "中\xFF,"}),
    [](const testing::TestParamInfo<NormCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
