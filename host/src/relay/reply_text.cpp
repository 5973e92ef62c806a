/*
 * Turns HTTP status codes into readable status lines and raw reply bodies into UTF-8 text. The
 * encoding of a body is settled in steps: a byte-order mark at its front, then a charset parsed
 * from the Content-Type value, then plain UTF-8. A charset is mapped through LABELS to an encoding
 * name, and decode_with picks the decoder for that name, handing the names listed in ICU_NAMES to
 * ICU. The caller of decode_reply_text gets no error: a charset that is malformed, unknown or has
 * no working converter ends in UTF-8 decoding. The tables are constant and no state is kept
 * between calls.
 */
#include "relay/reply_text.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "quorvel/engine/text.hpp"
#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

// One row of REASONS, which status_text scans from the top for an equal code. The rows therefore
// need no particular order, but of two rows with the same code only the first would be used.
struct Reason {
    long code;
    std::string_view phrase;
};

// clang-format off
constexpr Reason REASONS[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
    {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
    {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
    {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
};
// clang-format on

bool is_http_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns a view into the argument, so the result lives no longer than the characters passed in.
// Blanks inside the text stay: " a b " becomes "a b", and text made only of blanks becomes an
// empty view.
std::string_view trim_http(std::string_view s) {
    while (!s.empty() && is_http_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_http_space(s.back())) s.remove_suffix(1);
    return s;
}

// Works on the unsigned value, so that bytes from 0x80 compare as large numbers and fall outside
// both ranges whether or not char is signed.
bool is_token_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower case, so one range test covers both: 'A' is
    // 0x41 and becomes 0x61. The neighbour '[' is 0x5B and becomes 0x7B, just past 'z', so it
    // stays out.
    if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The check for empty text is needed because all_of is true for an empty range; without it "/html"
// would pass as a media type.
bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

// One row of LABELS. Many labels may share a name, and the name must be one that decode_with tests
// for itself or that ICU_NAMES lists; with any other name the body would be decoded as UTF-8.
struct Label {
    // Must be written in lower case without blanks around it, because encoding_for_label trims and
    // lower-cases what it looks up and then compares exactly.
    std::string_view label;
    std::string_view name;  // WHATWG name; for Icu the converter name below
};

// WHATWG label -> encoding name.
// clang-format off
constexpr Label LABELS[] = {
    {"unicode-1-1-utf-8", "UTF-8"}, {"unicode11utf8", "UTF-8"}, {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"}, {"utf8", "UTF-8"}, {"x-unicode20utf8", "UTF-8"},
    {"866", "IBM866"}, {"cp866", "IBM866"}, {"csibm866", "IBM866"}, {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"}, {"iso-8859-2", "ISO-8859-2"}, {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"}, {"iso88592", "ISO-8859-2"}, {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"}, {"l2", "ISO-8859-2"}, {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"}, {"iso-8859-3", "ISO-8859-3"}, {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"}, {"iso88593", "ISO-8859-3"}, {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"}, {"l3", "ISO-8859-3"}, {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"}, {"iso-8859-4", "ISO-8859-4"}, {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"}, {"iso88594", "ISO-8859-4"}, {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"}, {"l4", "ISO-8859-4"}, {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"}, {"cyrillic", "ISO-8859-5"}, {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"}, {"iso8859-5", "ISO-8859-5"}, {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"}, {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"}, {"asmo-708", "ISO-8859-6"}, {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"}, {"csisolatinarabic", "ISO-8859-6"}, {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"}, {"iso-8859-6-e", "ISO-8859-6"}, {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"}, {"iso8859-6", "ISO-8859-6"}, {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"}, {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"}, {"ecma-118", "ISO-8859-7"}, {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"}, {"greek8", "ISO-8859-7"}, {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"}, {"iso8859-7", "ISO-8859-7"}, {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"}, {"iso_8859-7:1987", "ISO-8859-7"}, {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"}, {"csisolatinhebrew", "ISO-8859-8"}, {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"}, {"iso-8859-8-e", "ISO-8859-8"}, {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"}, {"iso88598", "ISO-8859-8"}, {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"}, {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8"}, {"iso-8859-8-i", "ISO-8859-8"}, {"logical", "ISO-8859-8"},
    {"csisolatin6", "ISO-8859-10"}, {"iso-8859-10", "ISO-8859-10"}, {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"}, {"iso885910", "ISO-8859-10"}, {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"}, {"iso8859-13", "ISO-8859-13"}, {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"}, {"iso8859-14", "ISO-8859-14"}, {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"}, {"iso-8859-15", "ISO-8859-15"}, {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"}, {"iso_8859-15", "ISO-8859-15"}, {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"}, {"koi", "KOI8-R"}, {"koi8", "KOI8-R"}, {"koi8-r", "KOI8-R"}, {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"}, {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"}, {"mac", "macintosh"}, {"macintosh", "macintosh"}, {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"}, {"tis-620", "windows-874"}, {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"}, {"windows-1250", "windows-1250"}, {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"windows-1251", "windows-1251"}, {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"}, {"csisolatin1", "windows-1252"}, {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"}, {"iso-ir-100", "windows-1252"}, {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"}, {"iso_8859-1", "windows-1252"}, {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"}, {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"}, {"windows-1253", "windows-1253"}, {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"}, {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"}, {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"}, {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"},
    {"latin5", "windows-1254"}, {"windows-1254", "windows-1254"}, {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"}, {"windows-1255", "windows-1255"}, {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"windows-1256", "windows-1256"}, {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"windows-1257", "windows-1257"}, {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"}, {"windows-1258", "windows-1258"}, {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"}, {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "GBK"}, {"csgb2312", "GBK"}, {"csiso58gb231280", "GBK"}, {"gb2312", "GBK"},
    {"gb_2312", "GBK"}, {"gb_2312-80", "GBK"}, {"gbk", "GBK"}, {"iso-ir-58", "GBK"}, {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"}, {"big5-hkscs", "Big5"}, {"cn-big5", "Big5"}, {"csbig5", "Big5"}, {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"}, {"euc-jp", "EUC-JP"}, {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"}, {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"}, {"ms932", "Shift_JIS"}, {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"}, {"shift_jis", "Shift_JIS"}, {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"}, {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"}, {"csksc56011987", "EUC-KR"}, {"euc-kr", "EUC-KR"}, {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"}, {"ks_c_5601-1987", "EUC-KR"}, {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"}, {"ksc_5601", "EUC-KR"}, {"windows-949", "EUC-KR"},
    {"csiso2022kr", "replacement"}, {"hz-gb-2312", "replacement"}, {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"}, {"iso-2022-kr", "replacement"},
    {"unicodefffe", "UTF-16BE"}, {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"}, {"iso-10646-ucs-2", "UTF-16LE"}, {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"}, {"unicodefeff", "UTF-16LE"}, {"utf-16", "UTF-16LE"}, {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "x-user-defined"},
};
// clang-format on

// WHATWG name -> ICU converter name, for the encodings ICU decodes for us.
constexpr std::pair<std::string_view, std::string_view> ICU_NAMES[] = {
    {"IBM866", "ibm-866_P100-1995"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO-8859-16", "ISO-8859-16"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "macintosh"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"GBK", "gb18030"},
    {"gb18030", "gb18030"},
    {"Big5", "ibm-1375_P100-2008"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-KR", "windows-949"},
};

// Finds the encoding name for a charset label by a linear scan of LABELS. For example " Latin1 "
// is trimmed and lower-cased to "latin1", which gives "windows-1252".
std::optional<std::string_view> encoding_for_label(std::string_view label) {
    const std::string key = engine::text::ascii_lower(trim_http(label));
    for (const auto& l : LABELS) {
        // The returned view refers to a string literal in the table, not to the local key, so it
        // stays valid after the return.
        if (l.label == key) return l.name;
    }
    // An unknown label is no error; decode_reply_text then falls back to UTF-8.
    return std::nullopt;
}

// Every undecodable sequence becomes exactly one U+FFFD, whatever the converter's own
// substitution character would be.
void replace_callback(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                      UErrorCode* err) {
    // ICU also calls this when the converter is reset, closed or cloned. Those reasons come after
    // UCNV_IRREGULAR in the enum, and the three up to it are the ones that report a bad sequence.
    if (reason > UCNV_IRREGULAR) return;  // reset/close/clone: nothing to write
    *err = U_ZERO_ERROR;
    // The error that led to this call has to be cleared first; if it stayed set, ICU would write
    // nothing and the whole conversion would stop at the first bad sequence.
    const UChar fffd = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &fffd, 1, 0, err);
}

// Decodes the body with the named ICU converter in one call, first to UTF-16 and then to UTF-8. An
// empty optional means that the converter could not be opened or set up, or that the conversion
// failed as a whole; undecodable bytes alone do not cause that, since replace_callback deals with
// them.
std::optional<std::string> decode_icu(std::string_view body, std::string_view converter) {
    UErrorCode err = U_ZERO_ERROR;
    // ucnv_open needs a terminated string, which a string_view does not promise, hence the
    // temporary copy. The unique_ptr closes the converter on every return below.
    std::unique_ptr<UConverter, decltype(&ucnv_close)> cnv(ucnv_open(std::string(converter).c_str(), &err),
                                                           &ucnv_close);
    if (U_FAILURE(err) || !cnv) return std::nullopt;
    ucnv_setToUCallBack(cnv.get(), replace_callback, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return std::nullopt;
    // ICU writes straight into this buffer and does not grow it, so it must be large enough before
    // the call: 3 body bytes give room for 22 units. Running out of room would be reported as a
    // failure and lose the whole text.
    std::u16string units(body.size() * 2 + 16, u'\0');
    UChar* target = reinterpret_cast<UChar*>(units.data());
    UChar* const target_end = target + units.size();
    const char* source = body.data();
    // The flush argument is true because the whole body is passed at once. A sequence cut off at
    // the end is then treated as bad input and replaced, instead of being held back for a next
    // call.
    ucnv_toUnicode(cnv.get(), &target, target_end, &source, body.data() + body.size(), nullptr, true, &err);
    if (U_FAILURE(err)) return std::nullopt;
    // ICU has moved target just past the last unit it wrote, so the distance from the start is the
    // real length. Without this cut the unused zero units would end up in the text as NUL
    // characters.
    units.resize(static_cast<std::size_t>(target - reinterpret_cast<UChar*>(units.data())));
    std::string out;
    // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 bytes for its
    // two units, so this reservation covers the worst case.
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point. 0xD83D and 0xDE00 give 0x10000 + (0x3D
            // << 10) + 0x200, which is 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            // The low half has been used up here; without this step the loop would meet it again
            // as a lone surrogate and add a U+FFFD.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so it is replaced.
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

// Decodes UTF-16 by hand in either byte order. A byte-order mark must already be gone, because
// this function would turn it into a character of the text.
std::string decode_utf16(std::string_view body, bool big_endian) {
    std::string out;
    out.reserve(body.size() * 3 / 2);
    std::size_t i = 0;
    // Reads the two bytes at the given index as one unit, so the caller must make sure that at + 1
    // is still inside the body. The bytes 0x41 0x00 read as 0x0041 in little-endian order and as
    // 0x4100 in big-endian order.
    auto unit = [&](std::size_t at) -> char32_t {
        const auto a = static_cast<unsigned char>(body[at]), b = static_cast<unsigned char>(body[at + 1]);
        return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    while (i + 1 < body.size()) {
        const char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < body.size()) {
                const char32_t v = unit(i);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    // The second unit is consumed only when it completes the pair. Otherwise it is
                    // read again on its own, so that 0xD800 followed by 0x0041 yields U+FFFD and
                    // then "A".
                    i += 2;
                    append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                    continue;
                }
            }
            append_utf8(out, 0xFFFD);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
    }
    if (i < body.size()) append_utf8(out, 0xFFFD);  // an odd byte at the end
    return out;
}

// Expects an encoding name as LABELS spells it, not a label; the comparisons are exact and respect
// letter case.
std::string decode_with(std::string_view body, std::string_view encoding) {
    if (encoding == "UTF-8") return engine::text::to_valid_utf8(body);
    if (encoding == "UTF-16LE") return decode_utf16(body, false);
    if (encoding == "UTF-16BE") return decode_utf16(body, true);
    // The whole body collapses into a single U+FFFD, whatever its length, and an empty body stays
    // empty. The literal is U+FFFD in UTF-8.
    if (encoding == "replacement") return body.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    if (encoding == "x-user-defined") {
        std::string out;
        for (char c : body) {
            const auto b = static_cast<unsigned char>(c);
            // ASCII bytes stay as they are and the upper half moves into the private use area:
            // 0x80 becomes U+F780 and 0xFF becomes U+F7FF. Each byte thus keeps a code point of
            // its own.
            append_utf8(out, b < 0x80 ? char32_t(b) : char32_t(0xF780 + b - 0x80));
        }
        return out;
    }
    for (const auto& [name, converter] : ICU_NAMES) {
        if (name == encoding) {
            // When ICU cannot do the conversion the loop ends and the body is decoded as UTF-8
            // below, so the caller still gets text.
            if (auto text = decode_icu(body, converter)) return *std::move(text);
            break;
        }
    }
    return engine::text::to_valid_utf8(body);
}

}  // namespace

std::string status_text(long code) {
    std::string out = std::to_string(code);
    out.push_back(' ');
    for (const auto& r : REASONS) {
        if (r.code == code && code != 0) return out.append(r.phrase);
    }
    return out.append("<unknown status code>");
}

// Walks the parameters from left to right and returns the value of the first one named charset,
// with quotes and escapes removed. The result is the text as sent, not checked against the known
// labels.
std::optional<std::string> content_type_charset(std::string_view value) {
    // A header value that is not visible ASCII is no media type at all.
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u != '\t' && (u < 0x20 || u > 0x7E)) return std::nullopt;
    }
    std::size_t semi = value.find(';');
    // Without a semicolon semi is npos, so substr takes the whole value and the loop below does
    // not run.
    const std::string_view essence = trim_http(value.substr(0, semi));
    const std::size_t slash = essence.find('/');
    // Both sides of the first slash must be tokens. As "/" is no token character, "text/html/x" is
    // refused, and so are "text/" and "text".
    if (slash == std::string_view::npos || !is_token(essence.substr(0, slash)) ||
        !is_token(essence.substr(slash + 1))) {
        return std::nullopt;
    }
    while (semi != std::string_view::npos) {
        std::string_view rest = value.substr(semi + 1);
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string name = engine::text::ascii_lower(trim_http(rest.substr(0, eq)));
        rest.remove_prefix(eq + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        std::string param;
        std::size_t consumed = 0;
        if (!rest.empty() && rest.front() == '"') {
            std::size_t i = 1;
            for (; i < rest.size() && rest[i] != '"'; ++i) {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the string: "a\"b" in quotes gives a"b.
                if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
                param.push_back(rest[i]);
            }
            // The closing quote was never found, so the value counts as malformed and has no
            // charset.
            if (i >= rest.size()) return std::nullopt;
            // Points just past the closing quote. The search for the next semicolon starts here,
            // so a semicolon inside the quotes does not split the parameter.
            consumed = i + 1;
        } else {
            // With no further semicolon find gives npos, which min turns into the length of the
            // remaining text.
            consumed = std::min(rest.find(';'), rest.size());
            param = std::string(trim_http(rest.substr(0, consumed)));
        }
        if (name == "charset") return param;
        const std::size_t next = rest.find(';', consumed);
        // Turns an index into rest back into an index into value, as rest is a tail of value. In
        // "text/html; a=b; charset=x" (25 characters) rest is "b; charset=x" (12) and next is 1,
        // so semi becomes 25 - 12 + 1 = 14, the second semicolon.
        semi = next == std::string_view::npos ? next : (value.size() - rest.size()) + next;
    }
    return std::nullopt;
}

// The marks are tested before the header is looked at, so a body that starts with one is decoded
// by it even if the Content-Type names another charset.
std::string decode_reply_text(std::string_view body, std::optional<std::string_view> content_type) {
    if (body.starts_with("\xEF\xBB\xBF")) return engine::text::to_valid_utf8(body.substr(3));
    if (body.starts_with("\xFF\xFE")) return decode_utf16(body.substr(2), false);
    if (body.starts_with("\xFE\xFF")) return decode_utf16(body.substr(2), true);
    if (content_type) {
        if (auto charset = content_type_charset(*content_type)) {
            if (auto encoding = encoding_for_label(*charset)) return decode_with(body, *encoding);
        }
    }
    return engine::text::to_valid_utf8(body);
}

}  // namespace quorvel::relay
