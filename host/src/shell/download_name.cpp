#include "shell/download_name.hpp"

namespace quorvel::shell {

namespace {

// An extension longer than this is part of the name, not a type.
constexpr std::size_t MAX_EXTENSION_BYTES = 16;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most `limit` bytes of `text`, never ending inside a UTF-8 sequence.
std::string_view cut_at_char(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && is_continuation(text[end])) --end;
    return text.substr(0, end);
}

struct NameParts {
    std::string stem;
    std::string ext;  // with its dot, or empty
};

NameParts split(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > MAX_EXTENSION_BYTES) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// stem + tag + ext, the stem shortened so that the whole fits a file name.
std::string fitted(const NameParts& parts, std::string_view tag) {
    const std::size_t fixed = tag.size() + parts.ext.size();
    const std::string_view stem = cut_at_char(parts.stem, MAX_FILE_NAME_BYTES - fixed);
    return std::string(stem) + std::string(tag) + parts.ext;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    const size_t slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested = suggested.substr(slash + 1);
    std::string out;
    for (char c : suggested) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '_' : c;
    }
    while (!out.empty() && (out.front() == ' ' || out.front() == '.')) out.erase(0, 1);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.empty()) out = "download";
    if (out.size() > MAX_FILE_NAME_BYTES) out = fitted(split(out), "");
    return out;
}

std::string unique_download_path(std::string_view folder, std::string_view suggested,
                                 const std::function<bool(const std::string&)>& exists) {
    const std::string name = safe_file_name(suggested);
    std::string base = std::string(folder);
    if (base.empty() || base.back() != '/') base += '/';
    std::string candidate = base + name;
    if (!exists(candidate)) return candidate;
    const NameParts parts = split(name);
    for (unsigned n = 1;; ++n) {
        candidate = base + fitted(parts, " (" + std::to_string(n) + ")");
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace quorvel::shell
