// Build-time generator: turns the page build folder into a C++ source holding every file
// Brotli-compressed, the policy hashes of inline scripts, and the raw window icon. An output
// that already holds the same text is not written again.
//
//   embed_page DIST OUT.cpp [--icon ICON.rgba] [--global-script FILE]...
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>

namespace fs = std::filesystem;

namespace {

struct Hash {
    bool script = true;
    std::string source;
};

struct File {
    std::string key;
    std::string compressed;
    std::vector<Hash> hashes;  // for HTML files: their inline scripts
    bool html = false;
};

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return static_cast<bool>(in) || in.eof();
}

bool compress(const std::string& in, std::string& out) {
    size_t size = BrotliEncoderMaxCompressedSize(in.size());
    if (size == 0) size = in.size() + 1024;
    out.resize(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                               reinterpret_cast<const uint8_t*>(in.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        return false;
    }
    out.resize(size);
    return true;
}

// "'sha256-" + Base64 of the SHA-256 digest + "'".
std::string policy_hash(const std::string& text) {
    g_autoptr(GChecksum) sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
    guint8 digest[32];
    gsize len = sizeof digest;
    g_checksum_get_digest(sum, digest, &len);
    g_autofree gchar* b64 = g_base64_encode(digest, len);
    return "'sha256-" + std::string(b64) + "'";
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Inline script bodies of an HTML document (script elements without a src attribute).
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> out;
    const std::string low = lower(html);
    size_t at = 0;
    while ((at = low.find("<script", at)) != std::string::npos) {
        const size_t tag_end = low.find('>', at);
        if (tag_end == std::string::npos) break;
        const std::string tag = low.substr(at, tag_end - at);
        const size_t close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        bool has_src = false;
        for (size_t p = tag.find("src"); p != std::string::npos; p = tag.find("src", p + 3)) {
            const bool starts = std::isspace(static_cast<unsigned char>(tag[p - 1]));
            size_t q = p + 3;
            while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
            if (starts && (q == tag.size() || tag[q] == '=')) has_src = true;
        }
        if (!has_src && close > tag_end + 1) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        at = close;
    }
    return out;
}

void write_bytes(std::ostream& os, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        os << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
        if (i % 40 == 39) os << '\n';
    }
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void write_hashes(std::ostream& os, const std::string& name, const std::vector<Hash>& hashes) {
    if (hashes.empty()) return;
    os << "constexpr PolicyHash " << name << "[] = {\n";
    for (const Hash& h : hashes) {
        os << "    {PolicyHash::" << (h.script ? "Script" : "Style") << ", " << cpp_string(h.source) << "},\n";
    }
    os << "};\n";
}

std::string span_of(const std::string& name, bool empty, const std::string& type) {
    return empty ? "std::span<const " + type + ">{}" : "std::span<const " + type + ">(" + name + ")";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: embed_page DIST OUT.cpp [--icon ICON.rgba] [--global-script FILE]...\n";
        return 2;
    }
    const fs::path dist = argv[1];
    const fs::path out_path = argv[2];
    fs::path icon_path;
    std::vector<Hash> global;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--icon" || arg == "--global-script") && i + 1 < argc) {
            const fs::path value = argv[++i];
            if (arg == "--icon") {
                icon_path = value;
            } else {
                std::string text;
                if (!read_file(value, text)) {
                    std::cerr << "embed_page: cannot read " << value << "\n";
                    return 1;
                }
                global.push_back({true, policy_hash(text)});
            }
        } else {
            std::cerr << "embed_page: unknown argument " << arg << "\n";
            return 2;
        }
    }
    std::error_code ec;
    if (!fs::is_regular_file(dist / "index.html", ec)) {
        std::cerr << "embed_page: " << dist.string()
                  << "/index.html is missing: build the page first (npm run build in web/)\n";
        return 1;
    }

    std::vector<File> files;
    for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        File f;
        f.key = "/" + fs::relative(it->path(), dist).generic_string();
        std::string raw;
        if (!read_file(it->path(), raw) || !compress(raw, f.compressed)) {
            std::cerr << "embed_page: cannot embed " << it->path() << "\n";
            return 1;
        }
        f.html = f.key.ends_with(".html");
        if (f.html) {
            for (const std::string& script : inline_scripts(raw)) f.hashes.push_back({true, policy_hash(script)});
        }
        files.push_back(std::move(f));
    }
    if (ec) {
        std::cerr << "embed_page: cannot list " << dist << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    std::string icon;
    if (!icon_path.empty()) {
        if (!read_file(icon_path, icon) || icon.size() != 32 * 32 * 4) {
            std::cerr << "embed_page: " << icon_path << " must hold 32x32 RGBA pixels (4096 bytes)\n";
            return 1;
        }
    }

    std::ostringstream os;
    os << "// Generated by host/tools/embed_page from the page build. Do not edit.\n"
          "#include \"assets/generated.hpp\"\n\n"
          "namespace quorvel::assets::generated {\nnamespace {\n";
    for (size_t i = 0; i < files.size(); ++i) {
        os << "// " << files[i].key << "\nconstexpr unsigned char F" << i << "[] = {\n";
        write_bytes(os, files[i].compressed);
        os << "\n};\n";
        write_hashes(os, "H" + std::to_string(i), files[i].hashes);
    }
    os << "constexpr Asset ASSETS[] = {\n";
    for (size_t i = 0; i < files.size(); ++i) {
        os << "    {" << cpp_string(files[i].key) << ", std::span<const unsigned char>(F" << i << ")},\n";
    }
    os << "};\n";
    write_hashes(os, "GLOBAL", global);
    os << "constexpr PageHashes PER_PAGE[] = {\n";
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i].html) continue;
        os << "    {" << cpp_string(files[i].key) << ", "
           << span_of("H" + std::to_string(i), files[i].hashes.empty(), "PolicyHash") << "},\n";
    }
    os << "};\n";
    os << "constexpr unsigned char ICON[] = {\n";
    write_bytes(os, icon.empty() ? std::string(1, '\0') : icon);
    os << "\n};\n}  // namespace\n\n";
    os << "PageFiles page_files() {\n    return PageFiles{std::span<const Asset>(ASSETS), "
       << span_of("GLOBAL", global.empty(), "PolicyHash") << ", std::span<const PageHashes>(PER_PAGE)};\n}\n\n";
    os << "std::span<const unsigned char> window_icon_rgba() {\n    return "
       << (icon.empty() ? "{}" : "std::span<const unsigned char>(ICON)") << ";\n}\n\n";
    os << "}  // namespace quorvel::assets::generated\n";

    const std::string text = os.str();
    // The same table again leaves the file as it is, so that nothing is compiled or linked anew.
    if (std::string old; fs::is_regular_file(out_path, ec) && read_file(out_path, old) && old == text) return 0;
    const fs::path tmp = out_path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) {
            std::cerr << "embed_page: cannot write " << tmp << "\n";
            return 1;
        }
    }
    fs::rename(tmp, out_path, ec);
    if (ec) {
        std::cerr << "embed_page: cannot write " << out_path << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
