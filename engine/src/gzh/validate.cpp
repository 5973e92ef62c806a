// Paste-compatibility validator: what the article editor would strip from pasted HTML.
#include <cstdint>
#include <string>
#include <string_view>

#include "gzh/leaf_checker.hpp"
#include "gzh/validator_rules.hpp"
#include "quorvel/engine/gzh.hpp"

namespace quorvel::engine::gzh {

namespace {

constexpr std::string_view FONT_ERROR = "外部字体不被支持";
constexpr std::string_view NO_LEAF_ERROR = "全文没有任何 <span leaf=\"\"> 包裹——粘贴到公众号后样式会大面积丢失";
constexpr std::string_view UNWRAPPED_WARNING = " 处中文文本未被 <span leaf> 包裹，样式可能丢失。例：";
constexpr std::string_view HALFWIDTH_WARNING = " 处正文疑似半角标点/英文引号，应改中文全角（代码块内不计）。例：";
constexpr std::string_view EXAMPLE_SEPARATOR = "；";

// The leading number is the full count kept in the list, not the number of examples: a count of 3
// with examples a and b gives "3", the middle text, then "a；b".
std::string fault_warning(const FaultList& list, std::string_view middle) {
    std::string out = std::to_string(list.count);
    out += middle;
    for (std::size_t i = 0; i < list.examples.size(); ++i) {
        if (i > 0) out += EXAMPLE_SEPARATOR;
        out += list.examples[i];
    }
    return out;
}

}  // namespace

ValidationReport validate(std::string_view html) {
    ValidationReport report;

    LeafChecker checker;
    checker.feed(html);

    // The rules read the lower-cased HTML, text content included; the walk's pattern scan
    // lower-cases as it goes, so no copy is made.
    const std::uint32_t found = checker.patterns_found();
    // Bit i stands for rule i, so errors follow the table order and a rule reports once however
    // often its pattern occurs.
    for (std::size_t i = 0; i < rules::SUBSTRING_RULES.size(); ++i)
        if ((found >> i) & 1u) report.errors.emplace_back(rules::SUBSTRING_RULES[i].message);
    // Needs "url(" and at least one font extension, each found anywhere in the HTML; either alone
    // raises nothing.
    if (((found >> rules::URL_BIT) & 1u) && (found & rules::EXTENSION_BITS) != 0)
        report.errors.emplace_back(FONT_ERROR);

    // An article without Chinese text may have no leaf spans and still get no error here.
    const bool no_leaf = checker.leaf_count() == 0 && contains_chinese(html);
    if (no_leaf) report.errors.emplace_back(NO_LEAF_ERROR);
    // The missing-leaf error already covers the whole article, so the per-text warning appears
    // only when some leaf exists or no Chinese was found.
    if (!no_leaf && checker.unwrapped().count > 0)
        report.warnings.push_back(fault_warning(checker.unwrapped(), UNWRAPPED_WARNING));
    if (checker.halfwidth().count > 0) report.warnings.push_back(fault_warning(checker.halfwidth(), HALFWIDTH_WARNING));

    report.leaf_count = checker.leaf_count();
    return report;
}

}  // namespace quorvel::engine::gzh
