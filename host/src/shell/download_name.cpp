#include "shell/download_name.hpp"

namespace quorvel::shell {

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
    return out;
}

std::string unique_download_path(std::string_view folder, std::string_view suggested,
                                 const std::function<bool(const std::string&)>& exists) {
    const std::string name = safe_file_name(suggested);
    std::string base = std::string(folder);
    if (base.empty() || base.back() != '/') base += '/';
    std::string candidate = base + name;
    if (!exists(candidate)) return candidate;
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (unsigned n = 1;; ++n) {
        candidate = base + stem + " (" + std::to_string(n) + ")" + ext;
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace quorvel::shell
