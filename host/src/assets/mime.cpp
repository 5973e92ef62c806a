/*
 * Picks a content type from the key's ".svg" ending, the leading bytes or the extension, in that
 * order. Because bytes go before the extension, PNG data under "/x.txt" is served as image/png.
 * The extension step falls back to text/html, so the result is never empty. The returned views
 * point at string literals and stay valid after the key and bytes are gone.
 */
#include "assets/mime.hpp"

#include <array>
#include <utility>

namespace quorvel::assets {

namespace {
// The length test must come first, since substr throws when its start lies past the end: 5 bytes
// tested for a 4-byte mark at offset 8 fail the need for 12 and stop there.
bool starts_with_at(std::string_view bytes, size_t at, std::string_view magic) {
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

// Binary formats recognised by their leading bytes. Text formats are left to the
// extension: a signature can not tell CSS from JavaScript.
std::string_view by_signature(std::string_view b) {
    using namespace std::string_view_literals;
    if (starts_with_at(b, 0, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
    if (starts_with_at(b, 0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
    if (starts_with_at(b, 0, "GIF87a"sv) || starts_with_at(b, 0, "GIF89a"sv)) return "image/gif";
    // RIFF is a container shared by WebP and WAV. Bytes 4 to 7 hold a size that varies by file, so
    // they are skipped and the format name at offset 8 decides.
    if (starts_with_at(b, 0, "RIFF"sv) && starts_with_at(b, 8, "WEBP"sv)) return "image/webp";
    if (starts_with_at(b, 0, "RIFF"sv) && starts_with_at(b, 8, "WAVE"sv)) return "audio/x-wav";
    // Two letters alone could easily begin a plain text, so there must also be room for the
    // 14-byte BMP file header.
    if (starts_with_at(b, 0, "BM"sv) && b.size() >= 14) return "image/bmp";
    // The sv suffix keeps the zero bytes: as a plain C string this mark would end at once, and an
    // empty mark matches every input.
    if (starts_with_at(b, 0, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
    if (starts_with_at(b, 0, "%PDF-"sv)) return "application/pdf";
    if (starts_with_at(b, 0, "wOFF"sv)) return "font/woff";
    if (starts_with_at(b, 0, "wOF2"sv)) return "font/woff2";
    if (starts_with_at(b, 0, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
    if (starts_with_at(b, 0, "OTTO"sv)) return "font/otf";
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \x escape.
    if (starts_with_at(b, 0,
                       "\x00"
                       "asm"sv))
        return "application/wasm";
    // An MP4 file begins with a four-byte box size, so its mark stands at offset 4.
    if (starts_with_at(b, 4, "ftyp"sv)) return "video/mp4";
    if (starts_with_at(b, 0, "\x1A\x45\xDF\xA3"sv)) return "video/webm";
    if (starts_with_at(b, 0, "OggS"sv)) return "audio/ogg";
    if (starts_with_at(b, 0, "ID3"sv)) return "audio/mpeg";
    if (starts_with_at(b, 0, "\x1F\x8B"sv)) return "application/gzip";
    if (starts_with_at(b, 0, "PK\x03\x04"sv)) return "application/zip";
    return {};
}

std::string_view by_extension(std::string_view key) {
    const size_t dot = key.rfind('.');
    const size_t slash = key.rfind('/');
    // A dot before the last slash belongs to a directory: "/v1.2/about" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "text/html";
    // Only the part after the last dot counts, so "/app.min.js" gives "js". The comparison below
    // is case-sensitive.
    const std::string_view ext = key.substr(dot + 1);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> TABLE = {{
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
        {"bin", "application/octet-stream"},
    }};
    for (const auto& [name, type] : TABLE) {
        if (ext == name) return type;
    }
    return "text/html";
}
}  // namespace

std::string_view mime_type(std::string_view key, std::string_view bytes) {
    // Decided before the bytes are examined, so the type holds whatever the content begins with.
    if (key.ends_with(".svg")) return "image/svg+xml";
    const std::string_view sniffed = by_signature(bytes);
    return sniffed.empty() ? by_extension(key) : sniffed;
}

}  // namespace quorvel::assets
