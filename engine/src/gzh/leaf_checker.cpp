// The validator's tag walker.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "gzh/char_refs.hpp"
#include "gzh/leaf_checker.hpp"
#include "gzh/validator_rules.hpp"
#include "quorvel/engine/text.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvel::engine::gzh {

namespace {

constexpr bool is_ascii_upper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool is_name_char(char c) noexcept {
    return (c >= 'a' && c <= 'z') || is_ascii_upper(c) || (c >= '0' && c <= '9') || c == '_';
}

// Whether `s` ends with "/" once Unicode white space is trimmed from its end, read backwards.
// A lead byte never belongs to an earlier character, so a white-space sequence found at the
// end is a whole character there.
bool ends_with_slash_before_space(std::string_view s) noexcept {
    static constexpr std::array<std::string_view, 19> WIDE_SPACES{
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    while (!s.empty()) {
        const char last = s.back();
        if (last == ' ' || (last >= '\t' && last <= '\r')) {
            s.remove_suffix(1);
            continue;
        }
        if (static_cast<unsigned char>(last) < 0x80) return last == '/';
        bool removed = false;
        for (const auto w : WIDE_SPACES) {
            if (s.ends_with(w)) {
                s.remove_suffix(w.size());
                removed = true;
                break;
            }
        }
        if (!removed) return false;
    }
    return false;
}

// Chinese characters are encoded with the lead bytes E3 to E9, and a lead byte always starts
// a character, so only those bytes need decoding.
bool contains_cjk(std::string_view s) noexcept {
    std::size_t pos = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time up to the first lead byte of that range: text with none (English,
    // punctuation, spaces) is passed over at once.
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xE3));
    const __m128i span = _mm_set1_epi8(static_cast<char>(0xE9 - 0xE3));
    while (pos + 16 <= s.size()) {
        const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + pos)), low);
        const int lead = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, span), v));
        if (lead == 0) {
            pos += 16;
            continue;
        }
        pos += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(lead)));
        if (text::is_cjk(text::decode(s, pos).cp)) return true;
        ++pos;
    }
#endif
    for (; pos < s.size(); ++pos) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b >= 0xE3 && b <= 0xE9 && text::is_cjk(text::decode(s, pos).cp)) return true;
    }
    return false;
}

bool has_halfwidth_punct(std::string_view s) noexcept {
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: Chinese text rarely holds any of the six.
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i question = _mm_set1_epi8('?');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bang), _mm_cmpeq_epi8(v, comma)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, question))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apostrophe)));
        if (_mm_movemask_epi8(hit) != 0) return true;
    }
#endif
    for (const char c : s.substr(i)) {
        switch (c) {
            case '!':
            case ',':
            case ';':
            case '?':
            case '"':
            case '\'': return true;
            default: break;
        }
    }
    return false;
}

void add_fault(FaultList& list, std::string_view piece) {
    ++list.count;
    if (list.examples.size() < MAX_EXAMPLES) {
        const std::string_view t = text::trim(piece);
        list.examples.emplace_back(t.substr(0, text::char_offset(t, EXAMPLE_CHARS)));
    }
}

}  // namespace

bool contains_chinese(std::string_view s) noexcept { return contains_cjk(s); }

namespace {

// Tags kept per feed: enough for every template tag of an article, bounded for HTML whose tags
// are all different, and fewer for a short text. The table is at most half full.
constexpr std::size_t MAX_TAG_CACHE_SLOTS = 2048;
constexpr std::size_t MIN_TAG_CACHE_SLOTS = 32;
constexpr std::size_t HTML_BYTES_PER_SLOT = 64;

std::uint64_t load_word(const char* p, std::size_t n) noexcept {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

// The n < 8 bytes at `at`, zero-padded, read as one whole word when the text goes on long
// enough: a copy of a variable length would go through memory.
std::uint64_t load_tail(std::string_view s, std::size_t at, std::size_t n) noexcept {
    if (s.size() - at >= 8) return load_word(s.data() + at, 8) & ((std::uint64_t{1} << (8 * n)) - 1);
    return load_word(s.data() + at, n);
}

// Whether the n bytes at a and b are equal, compared in place: tag texts are a few dozen
// bytes, too short to be worth a call. `readable` tells that sixteen bytes may be read from
// both, whatever n is: a text shorter than that is then compared in one go, the bytes past it
// masked off.
bool same_bytes(const char* a, const char* b, std::size_t n, bool readable) noexcept {
#ifdef __SSE2__
    const auto equal16 = [](const char* x, const char* y) {
        const __m128i vx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
        const __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(vx, vy)));
    };
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            if (equal16(a + i, b + i) != 0xFFFFu) return false;
        // The last block overlaps the ones before it rather than reading past the end.
        return equal16(a + n - 16, b + n - 16) == 0xFFFFu;
    }
    if (readable) {
        const unsigned wanted = (1u << n) - 1;
        return (equal16(a, b) & wanted) == wanted;
    }
#else
    (void)readable;
#endif
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

constexpr std::uint64_t HASH_K = 0x9E3779B97F4A7C15ull;

// One word into the hash: a bijection of the state for each word, so texts that differ in one
// word never meet. Bits only move upwards here; finish() spreads them back down.
std::uint64_t mix(std::uint64_t h, std::uint64_t w) noexcept { return (h ^ w) * HASH_K; }

std::uint64_t finish(std::uint64_t h, std::uint64_t size) noexcept {
    h = (h ^ size) * HASH_K;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// The end of the tag text starting at `from` (the offset of the next ">", or npos) and a
// hash of that text, found in one pass: a tag is read once to be told apart from the others.
struct TagEnd {
    std::size_t gt;
    std::uint64_t hash;
};

TagEnd find_tag_end(std::string_view html, std::size_t from) noexcept {
    std::uint64_t h = 0;
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i close = _mm_set1_epi8('>');
    while (i + 16 <= html.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(html.data() + i));
        const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, close)));
        if (hit != 0) {
            const std::size_t gt = i + static_cast<std::size_t>(__builtin_ctz(hit));
            for (; i + 8 <= gt; i += 8) h = mix(h, load_word(html.data() + i, 8));
            if (i < gt) h = mix(h, load_tail(html, i, gt - i));
            return {gt, finish(h, gt - from)};
        }
        h = mix(mix(h, load_word(html.data() + i, 8)), load_word(html.data() + i + 8, 8));
        i += 16;
    }
#endif
    const std::size_t found = html.find('>', i);
    const std::size_t gt = found == std::string_view::npos ? html.size() : found;
    for (; i + 8 <= gt; i += 8) h = mix(h, load_word(html.data() + i, 8));
    if (i < gt) h = mix(h, load_tail(html, i, gt - i));
    return {found, finish(h, gt - from)};
}

// Where the text piece starting at `from` ends: the offset of the next "<" (npos when there
// is none), and whether the piece holds only bytes of multi-byte characters, none of them the
// first byte of a character that lower-cases to ASCII. Both are found in one pass, sixteen
// bytes at a time, until a block holds another byte: then only the end is left to find.
struct PieceEnd {
    std::size_t lt;
    bool multi_byte_only;
};

PieceEnd find_piece_end(std::string_view html, std::size_t from) noexcept {
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i kelvin_lead = _mm_set1_epi8(static_cast<char>(0xE2));
    const __m128i dotted_i_lead = _mm_set1_epi8(static_cast<char>(0xC4));
    while (i + 16 <= html.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(html.data() + i));
        const auto lt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, open)));
        const int lead =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, kelvin_lead), _mm_cmpeq_epi8(v, dotted_i_lead)));
        // movemask takes the top bit: clear for ASCII bytes, "<" among them.
        const unsigned stop = static_cast<unsigned>(~_mm_movemask_epi8(v) | lead) & 0xFFFFu;
        if (lt != 0) {
            const unsigned before = (lt & (0u - lt)) - 1;  // the bytes ahead of the first "<"
            return {i + static_cast<std::size_t>(__builtin_ctz(lt)), (stop & before) == 0};
        }
        i += 16;
        if (stop != 0) return {html.find('<', i), false};
    }
#endif
    bool only = true;
    for (; i < html.size(); ++i) {
        const auto b = static_cast<unsigned char>(html[i]);
        if (b == '<') return {i, only};
        if (b < 0x80 || b == 0xE2 || b == 0xC4) only = false;
    }
    return {std::string_view::npos, only};
}

}  // namespace

// Every tag of the HTML passes through here and the three below: they are written into the
// walk itself rather than called.
[[gnu::always_inline]] inline const LeafChecker::TagInfo& LeafChecker::cached(std::string_view tag, std::uint64_t h,
                                                                              bool readable) {
    if (h == EMPTY_HASH) h = 1;  // the empty slots' mark; any other value serves as well
    const std::size_t mask = tag_hashes_.size() - 1;
    std::size_t at = h & mask;
    for (; tag_hashes_[at] != EMPTY_HASH; at = (at + 1) & mask) {
        if (tag_hashes_[at] != h) continue;
        const CachedTag& e = tag_cache_[at];
        if (e.size == tag.size() && same_bytes(e.text, tag.data(), tag.size(), readable)) return e.info;
    }
    return remember(tag, h, at);
}

const LeafChecker::TagInfo& LeafChecker::remember(std::string_view tag, std::uint64_t h, std::size_t at) {
    rules::Patterns::Cursor whole;
    rules::PATTERNS.advance(whole, "<");
    rules::PATTERNS.advance(whole, tag);
    const std::uint32_t in_tag = rules::PATTERNS.scan(tag) & (rules::LEAF_WORD_BIT | rules::CODE_WORD_BITS);
    TagInfo info = describe(tag, in_tag);
    info.found = whole.found;
    // At most half full, so that probes stay short: grow, or keep no more.
    const bool full = cached_tags_ >= tag_hashes_.size() / 2;
    if (tag.data() == nullptr || (full && tag_hashes_.size() >= max_tag_slots_)) {
        uncached_ = info;
        return uncached_;
    }
    if (full) {
        grow_tag_cache();
        const std::size_t mask = tag_hashes_.size() - 1;
        for (at = h & mask; tag_hashes_[at] != EMPTY_HASH; at = (at + 1) & mask) {
        }
    }
    ++cached_tags_;
    tag_hashes_[at] = h;
    tag_cache_[at] = CachedTag{tag.data(), tag.size(), info};
    return tag_cache_[at].info;
}

[[gnu::always_inline]] inline void LeafChecker::open_tag(std::size_t slot, bool is_leaf, bool is_code) {
    if (is_leaf) {
        ++leaf_count_;
        ++leaf_depth_;
    }
    if (is_code) ++code_depth_;
    entries_.push_back(Entry{slot, slots_[slot].top, is_leaf, is_code});
    slots_[slot].top = entries_.size() - 1;
}

[[gnu::always_inline]] inline void LeafChecker::close_slot(std::size_t slot) {
    // Slots and names match one to one, so the top entry's slot tells whether it has the name.
    std::size_t at = 0;
    if (!entries_.empty() && entries_.back().slot == slot) {
        // Well-nested markup closes the top entry.
        at = entries_.size() - 1;
    } else {
        if (slots_[slot].top == NO_ENTRY) return;
        at = slots_[slot].top;
    }
    // Every entry popped is the topmost of its name, so the one below it becomes its slot's top.
    while (entries_.size() > at) {
        const Entry& top = entries_.back();
        if (top.is_leaf && leaf_depth_ > 0) --leaf_depth_;
        if (top.is_code && code_depth_ > 0) --code_depth_;
        slots_[top.slot].top = top.below;
        entries_.pop_back();
    }
}

[[gnu::always_inline]] inline void LeafChecker::apply(const TagInfo& info) {
    if (info.closing) {
        close_slot(info.slot);
    } else if (info.self_closing) {
        // Opened and closed at once: counted, and the stack and depths stay as they were.
        if (info.is_leaf) ++leaf_count_;
    } else {
        open_tag(info.slot, info.is_leaf, info.is_code);
    }
}

void LeafChecker::feed(std::string_view html) {
    // '<' and '>' are ASCII and never occur inside a multi-byte sequence, so walking bytes
    // walks characters here, and the pattern scan may stop and resume at any of them.
    //
    // No pattern holds ">", and only a pattern's first byte may be "<": a pattern found in the
    // HTML lies inside one text piece, or inside one "<" with the tag text after it. So each
    // text piece is scanned where it stands, and each distinct tag once, from the root.
    max_tag_slots_ = MIN_TAG_CACHE_SLOTS;
    while (max_tag_slots_ < MAX_TAG_CACHE_SLOTS && max_tag_slots_ * HTML_BYTES_PER_SLOT < html.size())
        max_tag_slots_ <<= 1;
    tag_hashes_.assign(MIN_TAG_CACHE_SLOTS, EMPTY_HASH);
    tag_cache_.assign(MIN_TAG_CACHE_SLOTS, CachedTag{});
    cached_tags_ = 0;
    std::size_t text_start = 0;
    while (true) {
        // Tags often follow one another with no text between them.
        const PieceEnd end_of_piece = text_start < html.size() && html[text_start] == '<'
                                          ? PieceEnd{text_start, true}
                                          : find_piece_end(html, text_start);
        const std::size_t lt = end_of_piece.lt;
        if (lt == std::string_view::npos) break;
        const std::string_view piece = html.substr(text_start, lt - text_start);
        // Inside a leaf, text of multi-byte characters alone (most of a Chinese article) holds
        // no fault, no reference and, from the root, no pattern byte: nothing to do.
        const bool nothing_to_check =
            piece.empty() || (leaf_depth_ > 0 && cursor_.state == 0 && end_of_piece.multi_byte_only);
        if (!nothing_to_check) handle_text(piece);

        const TagEnd end = find_tag_end(html, lt + 1);
        const std::size_t gt = end.gt;
        if (gt == std::string_view::npos) {
            // A last tag that never ends: the scan stops inside it, where a later feed goes on.
            rules::PATTERNS.advance(cursor_, html.substr(text_start, lt + 1 - text_start));
            const std::string_view tag = html.substr(lt + 1);
            const std::uint32_t before = cursor_.found;
            cursor_.found = 0;
            rules::PATTERNS.advance(cursor_, tag);
            const std::uint32_t in_tag = cursor_.found;
            cursor_.found |= before;
            uncached_ = describe(tag, in_tag);
            apply(uncached_);
            text_start = html.size();
            break;
        }
        if (!nothing_to_check) {
            // From the root, as nearly every piece starts, the text patterns are enough: the
            // state the piece ends in is dropped at the tag after it.
            if (cursor_.state == 0) cursor_.found |= rules::TEXT_PATTERNS.scan(piece);
            else rules::PATTERNS.advance(cursor_, piece);
        }
        const std::string_view tag = html.substr(lt + 1, gt - lt - 1);
        // Cached tags lie before this one in the same HTML, so what may be read here may be
        // read there too.
        const TagInfo& info = cached(tag, end.hash, html.size() - (lt + 1) >= 16);
        cursor_.found |= info.found;
        cursor_.state = 0;  // the state after ">", which no pattern holds
        apply(info);
        text_start = gt + 1;
    }
    const std::string_view rest = html.substr(text_start);
    handle_text(rest);
    rules::PATTERNS.advance(cursor_, rest);
}

LeafChecker::TagInfo LeafChecker::describe(std::string_view tag, std::uint32_t in_tag) {
    TagInfo info;
    info.closing = !tag.empty() && tag.front() == '/';
    const std::string_view rest = info.closing ? tag.substr(1) : tag;
    std::size_t name_len = 0;
    while (name_len < rest.size() && is_name_char(rest[name_len])) ++name_len;
    const std::string_view name = rest.substr(0, name_len);
    info.slot = slot_for(name);
    if (!info.closing) {
        info.is_leaf = (in_tag & rules::LEAF_WORD_BIT) != 0 && text::equals_ascii_lowered(name, "span");
        info.is_code = (in_tag & rules::CODE_WORD_BITS) != 0;
        info.self_closing = ends_with_slash_before_space(rest);
    }
    return info;
}

void LeafChecker::grow_tag_cache() {
    std::vector<std::uint64_t> hashes(tag_hashes_.size() * 2, EMPTY_HASH);
    std::vector<CachedTag> entries(hashes.size());
    const std::size_t mask = hashes.size() - 1;
    for (std::size_t i = 0; i < tag_hashes_.size(); ++i) {
        if (tag_hashes_[i] == EMPTY_HASH) continue;
        std::size_t at = tag_hashes_[i] & mask;
        while (hashes[at] != EMPTY_HASH) at = (at + 1) & mask;
        hashes[at] = tag_hashes_[i];
        entries[at] = tag_cache_[i];
    }
    tag_hashes_ = std::move(hashes);
    tag_cache_ = std::move(entries);
}

std::size_t LeafChecker::slot_for(std::string_view name) {
    auto id = slot_ids_.find(name);
    if (id == slot_ids_.end()) {
        id = slot_ids_.emplace(std::string(name), slots_.size()).first;
        slots_.push_back(Slot{NO_ENTRY, name == "head" || name == "script" || name == "style" || name == "title",
                              std::string(name)});
    }
    return id->second;
}

void LeafChecker::handle_text(std::string_view piece) {
    // The text as a reader sees it: "&quot;" is one double quote, and "&amp;" holds no ";".
    if (piece.find('&') != std::string_view::npos) {
        decoded_.clear();
        append_decoded(decoded_, piece);
        piece = decoded_;
    }
    // White space is neither Chinese nor punctuation, so both tests may look at the untrimmed
    // piece; only an example needs the trimmed text.
    if (!contains_cjk(piece)) return;
    if (!entries_.empty() && slots_[entries_.back().slot].raw_text) return;
    if (leaf_depth_ == 0) add_fault(unwrapped_, piece);
    if (code_depth_ == 0 && has_halfwidth_punct(piece)) add_fault(halfwidth_, piece);
}

const std::vector<OpenTag>& LeafChecker::stack() const {
    stack_.clear();
    for (const Entry& e : entries_) stack_.push_back(OpenTag{slots_[e.slot].name, e.is_leaf, e.is_code});
    return stack_;
}

}  // namespace quorvel::engine::gzh
