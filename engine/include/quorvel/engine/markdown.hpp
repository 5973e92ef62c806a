/*
 * Holds an article as a flat list of typed blocks, so a renderer picks its output from the kind of
 * block instead of reading Markdown again. Paragraphs and tag lines carry runs already split by
 * inline style, while the other text blocks keep whole strings; inline marks in an intro, quote,
 * list item or table cell are read when the theme renders it.
 */
#pragma once
// Document model and the line-oriented Markdown reader of the article pipeline.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::engine::markdown {

// One run of a paragraph or tag line, stored without its delimiters.
struct Inline {
    // A run has one kind and no children, so the model cannot hold text that is both bold and
    // highlighted.
    enum Kind : std::uint8_t { Text, Bold, Code, Highlight, Underline, Mark };
    Kind kind = Text;
    std::string text;
    bool operator==(const Inline&) const = default;
};

struct Block {
    struct Intro {
        std::string text;
        bool operator==(const Intro&) const = default;
    };
    struct Heading {
        std::string text;
        std::uint8_t level = 2;
        bool operator==(const Heading&) const = default;
    };
    struct Paragraph {
        std::vector<Inline> runs;
        bool operator==(const Paragraph&) const = default;
    };
    struct Tags {
        std::vector<Inline> runs;
        bool operator==(const Tags&) const = default;
    };
    struct Quote {
        std::string text;
        bool operator==(const Quote&) const = default;
    };
    struct Code {
        std::string lang;
        std::string code;
        bool operator==(const Code&) const = default;
    };
    struct Image {
        std::string alt;
        std::string url;
        bool gif = false;
        bool operator==(const Image&) const = default;
    };
    struct List {
        std::vector<std::string> items;
        bool ordered = false;
        bool operator==(const List&) const = default;
    };
    struct Table {
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
        bool operator==(const Table&) const = default;
    };
    struct Rule {
        // Comparing two blocks needs an equality from each alternative, even this one without
        // fields.
        bool operator==(const Rule&) const = default;
    };

    // A default-constructed Block is an Intro with empty text, because a variant starts as its
    // first alternative; putting another type first changes that. Blocks holding different
    // alternatives are unequal even when their texts match.
    std::variant<Intro, Heading, Paragraph, Tags, Quote, Code, Image, List, Table, Rule> value;
    bool operator==(const Block&) const = default;
};

struct Document {
    std::vector<Block> blocks;
    std::optional<std::string> title;
};

inline constexpr std::string_view TAGS_START = "<!-- quorvel-tags:start -->";
inline constexpr std::string_view TAGS_END = "<!-- quorvel-tags:end -->";

// Never fails: every input, the empty text included, yields a document.
Document parse(std::string_view markdown);
std::vector<Inline> parse_inline(std::string_view text);
bool is_list_item(std::string_view line);
std::vector<std::string> split_table_row(std::string_view line);

}  // namespace quorvel::engine::markdown
