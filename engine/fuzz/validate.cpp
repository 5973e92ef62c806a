// Fuzz target: the validator takes any bytes as HTML and answers with a sane report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/engine/gzh.hpp"
#include "quorvel/engine/text.hpp"

namespace gzh = quorvel::engine::gzh;
namespace text = quorvel::engine::text;

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const auto r = gzh::validate(html);
    // Every leaf span starts with a "<".
    require(r.leaf_count <= static_cast<std::size_t>(std::count(html.begin(), html.end(), '<')));
    require(r.warnings.size() <= 2);
    require(r.errors.size() <= 17);
    if (text::is_valid_utf8(html)) {
        for (const auto& e : r.errors) require(text::is_valid_utf8(e));
        for (const auto& w : r.warnings) require(text::is_valid_utf8(w));
    }
    const std::string page = gzh::wrap_preview(html, html);
    require(page.size() >= html.size());
    return 0;
}
