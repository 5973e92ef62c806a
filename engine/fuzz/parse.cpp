// Feeds arbitrary bytes to the Markdown reader and the keyword picker. Any crash, sanitizer
// report or broken UTF-8 from valid input is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/markdown.hpp"
#include "quorvel/engine/text.hpp"

namespace {

namespace md = quorvel::engine::markdown;
namespace text = quorvel::engine::text;

void require(bool ok) {
    // Aborting ends the process, which the fuzzer records as a crash. Unlike assert, it still
    // works when NDEBUG is set.
    if (!ok) std::abort();
}

void check_runs(const std::vector<md::Inline>& runs, bool valid_input) {
    // Broken input may give broken runs; only valid input must stay valid.
    for (const md::Inline& run : runs) require(!valid_input || text::is_valid_utf8(run.text));
    const auto keywords = quorvel::engine::gzh::extract_keywords(runs);
    require(keywords.size() <= 3);
    // Checked without regard to valid_input: even runs with broken UTF-8 must yield whole
    // characters here.
    for (const auto& keyword : keywords) require(text::is_valid_utf8(keyword));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool valid_input = text::is_valid_utf8(input);
    const md::Document doc = md::parse(input);
    if (doc.title) require(!valid_input || text::is_valid_utf8(*doc.title));
    // Only paragraphs and tag blocks have their runs checked. Other kinds of block are parsed, so
    // a crash there still shows, but their text is not examined.
    for (const md::Block& block : doc.blocks) {
        if (const auto* p = std::get_if<md::Block::Paragraph>(&block.value)) check_runs(p->runs, valid_input);
        else if (const auto* t = std::get_if<md::Block::Tags>(&block.value)) check_runs(t->runs, valid_input);
    }
    return 0;
}
