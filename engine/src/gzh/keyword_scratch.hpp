#pragma once
// Keyword extraction with buffers kept from one paragraph to the next of an article.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/views.hpp"
#include "quorvel/engine/markdown.hpp"

namespace quorvel::engine::gzh {

class KeywordScratch {
public:
    // The same keywords as extract_keywords(runs), written into `out` (cleared first).
    void extract(std::span<const markdown::detail::Run> runs, std::vector<std::string>& out);

    struct Tally {
        std::uint64_t head;  // the phrase's first eight bytes, zero-padded
        std::uint64_t tail;  // the rest (a phrase holds at most fifteen)
        std::uint32_t size;
        std::uint32_t count;
        std::size_t offset;          // byte offset of its first cut, in the joined text
        std::size_t first_position;  // character index of its first cut
    };

private:
    std::string joined_;
    std::vector<Tally> tally_;
    std::vector<std::uint32_t> index_;  // tally position + 1; 0 is an empty slot
};

}  // namespace quorvel::engine::gzh
