#pragma once
// The validator's tag walker: follows open tags, leaf spans and code-styled elements through
// article HTML and collects the text pieces that would lose their look when pasted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gzh/validator_rules.hpp"

namespace quorvel::engine::gzh {

struct OpenTag {
    std::string name;  // as written, no case folding
    bool is_leaf = false;
    bool is_code = false;
};

// Text pieces at fault: how many there were, and the first few as examples. Only the first
// few are ever shown, so the rest are counted, not kept.
struct FaultList {
    std::size_t count = 0;
    std::vector<std::string> examples;
};

inline constexpr std::size_t MAX_EXAMPLES = 5;
inline constexpr std::size_t EXAMPLE_CHARS = 24;

// Whether the text holds a Chinese character (U+4E00..U+9FFF or U+3400..U+4DBF).
bool contains_chinese(std::string_view s) noexcept;

class LeafChecker {
public:
    // Walks the HTML, calling handle_text for each text piece between tags. It reads every
    // byte, so it also notes which of the validator's texts occur (rules::PATTERNS, as if the
    // HTML were lower-cased): see patterns_found.
    void feed(std::string_view html);
    void handle_text(std::string_view text);

    // The open tags, bottom first, as written out on each call (for tests and diagnostics: the
    // walk itself keeps only slots and flags).
    const std::vector<OpenTag>& stack() const;
    const FaultList& unwrapped() const noexcept { return unwrapped_; }
    const FaultList& halfwidth() const noexcept { return halfwidth_; }
    std::size_t leaf_depth() const noexcept { return leaf_depth_; }
    std::size_t code_depth() const noexcept { return code_depth_; }
    std::size_t leaf_count() const noexcept { return leaf_count_; }
    // Bit p set when pattern p of rules::PATTERNS occurs anywhere in what was fed; a tag word
    // (rules::TAG_WORDS) is only sure to be noted inside a tag, the one place it counts.
    std::uint32_t patterns_found() const noexcept { return cursor_.found; }

private:
    // What the walk needs of one tag's text (between "<" and ">"). Article HTML repeats the
    // same few tags thousands of times, so it is worked out once per distinct text.
    struct TagInfo {
        std::uint32_t found = 0;  // patterns in "<" and the tag text, read from the root
        std::size_t slot = 0;     // the name's slot
        bool closing = false;
        bool self_closing = false;
        bool is_leaf = false;
        bool is_code = false;
    };
    struct CachedTag {
        const char* text = nullptr;  // into the HTML being fed
        std::size_t size = 0;
        TagInfo info;
    };

    // Name, kind and flags of a tag from its text and the tag words found in it.
    TagInfo describe(std::string_view tag, std::uint32_t in_tag);
    // The description of a tag text whose hash is `hash`, worked out on its first sight.
    // `readable`: sixteen bytes may be read from the start of the tag text.
    const TagInfo& cached(std::string_view tag, std::uint64_t hash, bool readable);
    // The description of a tag text not yet cached, kept at `at` (the free slot its probe
    // ended at) when there is room.
    [[gnu::noinline]] const TagInfo& remember(std::string_view tag, std::uint64_t hash, std::size_t at);
    std::size_t slot_for(std::string_view name);
    void apply(const TagInfo& info);
    void open_tag(std::size_t slot, bool is_leaf, bool is_code);
    void close_slot(std::size_t slot);

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    // For each tag name a slot holding the stack position of its topmost open entry, each
    // entry linking to the next lower one of the same name, so that a closing tag finds its
    // nearest match at once instead of searching the stack: closing tags that match nothing
    // would otherwise cost the whole depth each.
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> slot_ids_;
    static constexpr std::size_t NO_ENTRY = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t top = NO_ENTRY;  // stack position of the topmost open entry of the name
        bool raw_text = false;       // head, script, style or title: its text is not the reader's
        std::string name;            // as written
    };
    std::vector<Slot> slots_;
    // One open tag: its name's slot, the next lower entry of that name, and its flags.
    struct Entry {
        std::size_t slot;
        std::size_t below;
        bool is_leaf;
        bool is_code;
    };
    std::vector<Entry> entries_;
    mutable std::vector<OpenTag> stack_;  // what stack() last wrote out
    // Open addressing, cleared by every feed: the hashes alone are probed, so the probes stay
    // within a few cache lines, and an entry is read only where its hash matches. The table
    // starts small and doubles as it fills, up to max_tag_slots_.
    std::vector<std::uint64_t> tag_hashes_;  // EMPTY_HASH in an empty slot
    std::vector<CachedTag> tag_cache_;
    std::size_t cached_tags_ = 0;
    std::size_t max_tag_slots_ = 0;
    static constexpr std::uint64_t EMPTY_HASH = 0;
    void grow_tag_cache();
    TagInfo uncached_;  // the answer for a tag the full cache could not keep
    rules::Patterns::Cursor cursor_;
    FaultList unwrapped_;
    FaultList halfwidth_;
    std::string decoded_;  // the current text piece with its character references read
    std::size_t leaf_depth_ = 0;
    std::size_t code_depth_ = 0;
    std::size_t leaf_count_ = 0;
};

}  // namespace quorvel::engine::gzh
