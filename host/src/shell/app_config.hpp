#pragma once
// The build-time configuration of the program: product, package, window and security.
// Nothing here is read at run time from a file, the environment or the command line.
#include <array>
#include <string_view>

namespace quorvel::shell {

inline constexpr std::string_view PRODUCT_NAME = "Quorvel";
inline constexpr std::string_view VERSION_TEXT = "0.1.1";
inline constexpr std::string_view IDENTIFIER = "com.quorvel.app";
inline constexpr std::string_view DESCRIPTION = "Quorvel — 公众号排版 + 社交卡片桌面生产工具";
inline constexpr std::string_view PACKAGE_NAME = "quorvel";
inline constexpr std::string_view AUTHORS = "Quorvel";
// Only development builds load the page from here.
inline constexpr std::string_view DEV_URL = "http://localhost:1420/";
inline constexpr std::string_view WEB_BUILD_FOLDER = "../dist";
inline constexpr std::array<std::string_view, 5> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};

// The application scheme and the page's own origin.
inline constexpr std::string_view APP_SCHEME = "app";
inline constexpr std::string_view APP_ORIGIN = "app://localhost";
inline constexpr std::string_view APP_START_URL = "app://localhost/index.html";

inline constexpr std::string_view SECURITY_POLICY =
    "default-src 'self' customprotocol: asset:; connect-src 'self' ipc: http://ipc.localhost "
    "http://127.0.0.1:* http://localhost:* https:; img-src 'self' asset: http://asset.localhost data: "
    "blob: https:; font-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'";

struct WindowConfig {
    std::string_view label = "main";
    std::string_view page = "index.html";
    std::string_view title = PRODUCT_NAME;
    int width = 1440;
    int height = 1000;
    int min_width = 900;
    int min_height = 600;
    bool centred = true;
    bool decorated = false;
    bool resizable = true;
    bool private_storage = false;
    bool keyboard_zoom = false;
    bool file_drop = true;
};

struct SemVer {
    unsigned major = 0, minor = 0, patch = 0;
};

struct PackageInfo {
    std::string_view name = PRODUCT_NAME;
    SemVer version;
    std::string_view authors = AUTHORS;
    std::string_view description = DESCRIPTION;
    std::string_view package_name = PACKAGE_NAME;
};

}  // namespace quorvel::shell
