#pragma once
// The application context: everything the shell needs besides the builder, fixed when the
// program is built.
#include <span>
#include <string>
#include <string_view>

#include "assets/page_files.hpp"
#include "shell/app_config.hpp"

namespace quorvel::shell {

struct ParsedUrl {
    std::string scheme, host;
    unsigned port = 0;
    std::string path;
};

struct AppContext {
    WindowConfig window;
    PackageInfo package;
    std::string_view security_policy = SECURITY_POLICY;
    ParsedUrl dev_url;
    std::string window_pattern;                       // the capability's window, "main"
    std::span<const unsigned char> window_icon_rgba;  // 32x32, rows top to bottom
    assets::PageFiles page_files;
};

// Strict "major.minor.patch" with no pre-release or build part.
bool parse_semver(std::string_view text, SemVer& out);
// "scheme://host[:port]/path" as the development address is written.
bool parse_url(std::string_view text, ParsedUrl& out);

}  // namespace quorvel::shell
