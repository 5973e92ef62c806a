/*
 * Keeps a set of normalised paths and grants access by exact match, so allowing a folder does not
 * allow the files in it.
 */
#include "shell/path_scope.hpp"

#include <filesystem>

namespace quorvel::shell {

std::optional<std::string> normalise_absolute(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
    // Works on the text alone and does not follow symbolic links: "/a/./b/../c/" becomes "/a/c/",
    // then "/a/c".
    std::string out = std::filesystem::path(path).lexically_normal().generic_string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

void PathScope::allow(std::string_view path) {
    if (std::optional<std::string> p = normalise_absolute(path)) allowed_.insert(std::move(*p));
}

std::expected<std::string, std::string> PathScope::check(std::string_view path) const {
    std::optional<std::string> p = normalise_absolute(path);
    if (p && allowed_.contains(*p)) return *p;
    return std::unexpected("forbidden path: " + std::string(path));
}

}  // namespace quorvel::shell
