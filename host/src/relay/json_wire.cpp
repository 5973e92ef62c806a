/*
 * Turns JSON text into a Json value and a Json value back into compact text. Reading is recursive
 * descent: the parse methods share one position, one nesting budget and one recorded fault, and
 * return false at the first error, so the message with its line and column is built once, at the
 * end. Writing walks the value recursively and appends to a single string. Both directions replace
 * invalid UTF-8 in strings, and 1 and 1.0 stay apart because integers and floating-point numbers
 * are stored as different kinds.
 */
#include "relay/json_wire.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "relay/utf8.hpp"

namespace quorvel::relay {

namespace {

constexpr int MAX_DEPTH = 128;  // the 128th level is refused

struct Fault {
    std::string description;
    std::size_t index;  // position whose line and column are reported
};

// Good for one text and one run(), since the position, depth and fault are not reset. It holds a
// view, so the text must outlive it. A parse method that returns false has recorded a fault,
// itself or through a method it called, and may leave its output half filled; run() then drops the
// value.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::expected<Json, std::string> run() {
        Json value;
        if (!parse_value(value)) return std::unexpected(message());
        skip_ws();
        // The value must be the whole text: for "1 2" the reader stops at the 2, and the fault is
        // reported at column 3.
        if (i_ < s_.size()) {
            peek_fault("trailing characters");
            return std::unexpected(message());
        }
        return value;
    }

private:
    // Where the fault is reported: `at_next` names the byte not yet consumed (its column is
    // one past the consumed ones), otherwise the last consumed byte.
    void peek_fault(std::string text) { fault_ = Fault{std::move(text), std::min(i_ + 1, s_.size())}; }
    void fault(std::string text) { fault_ = Fault{std::move(text), i_}; }

    std::string message() const {
        std::size_t line = 1, line_start = 0;
        for (std::size_t k = 0; k < fault_.index && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                line_start = k + 1;
            }
        }
        const std::size_t column = fault_.index - line_start;
        return fault_.description + " at line " + std::to_string(line) + " column " + std::to_string(column);
    }

    void skip_ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    bool at_end() const { return i_ >= s_.size(); }
    // Callers check at_end() first, because indexing a string_view past its end is undefined.
    char peek() const { return s_[i_]; }

    // The first byte that is not white space decides the kind of value. Strings and negative
    // numbers are entered with the quote or minus already consumed, whereas arrays and objects
    // consume their own opening bracket.
    bool parse_value(Json& out) {
        skip_ws();
        if (at_end()) {
            peek_fault("EOF while parsing a value");
            return false;
        }
        const char c = peek();
        switch (c) {
            case 'n': return parse_ident("null", out, Json(nullptr));
            case 't': return parse_ident("true", out, Json(true));
            case 'f': return parse_ident("false", out, Json(false));
            case '"': {
                ++i_;
                std::string text;
                if (!parse_string(text)) return false;
                out = std::move(text);
                return true;
            }
            case '[': return parse_array(out);
            case '{': return parse_object(out);
            case '-':
                ++i_;
                return parse_number(false, out);
            default:
                if (c >= '0' && c <= '9') return parse_number(true, out);
                peek_fault("expected value");
                return false;
        }
    }

    // Each byte is consumed before it is compared, so the reported column includes the wrong one:
    // "nulx" fails at column 4. What follows the word is left to the caller, so "nullx" fails
    // there as trailing characters.
    bool parse_ident(std::string_view word, Json& out, Json value) {
        ++i_;  // first letter already matched
        for (std::size_t k = 1; k < word.size(); ++k) {
            if (at_end()) {
                fault("EOF while parsing a value");
                return false;
            }
            const char c = s_[i_++];
            if (c != word[k]) {
                fault("expected ident");
                return false;
            }
        }
        out = std::move(value);
        return true;
    }

    // Arrays and objects draw on the same budget. It starts at 128 and the level that brings it to
    // 0 is refused, so 127 levels pass. This also bounds the recursion of parse_value, and with it
    // the stack used. Only a successful close gives the level back; after a fault nothing more is
    // parsed.
    bool enter() {
        if (--depth_ == 0) {
            fault("recursion limit exceeded");
            return false;
        }
        return true;
    }

    bool parse_array(Json& out) {
        ++i_;
        if (!enter()) return false;
        out = Json::array();
        skip_ws();
        // The empty array is handled before the loop, because the loop expects a value first and
        // would reject the bracket.
        if (!at_end() && peek() == ']') {
            ++i_;
            ++depth_;
            return true;
        }
        while (true) {
            Json element;
            if (!parse_value(element)) return false;
            out.push_back(std::move(element));
            skip_ws();
            if (at_end()) {
                peek_fault("EOF while parsing a list");
                return false;
            }
            if (peek() == ']') {
                ++i_;
                ++depth_;
                return true;
            }
            if (peek() != ',') {
                peek_fault("expected `,` or `]`");
                return false;
            }
            ++i_;
            skip_ws();
            // Looking ahead here gives "[1,]" its own message; otherwise parse_value would meet
            // the bracket and report "expected value".
            if (!at_end() && peek() == ']') {
                peek_fault("trailing comma");
                return false;
            }
        }
    }

    bool parse_object(Json& out) {
        ++i_;
        if (!enter()) return false;
        out = Json::object();
        skip_ws();
        if (!at_end() && peek() == '}') {
            ++i_;
            ++depth_;
            return true;
        }
        while (true) {
            skip_ws();
            if (at_end()) {
                peek_fault("EOF while parsing an object");
                return false;
            }
            if (peek() != '"') {
                // A closing brace can only turn up here after a comma, as in {"a":1,}, since the
                // empty object has already returned above.
                peek_fault(peek() == '}' ? "trailing comma" : "key must be a string");
                return false;
            }
            ++i_;
            std::string key;
            if (!parse_string(key)) return false;
            skip_ws();
            if (at_end()) {
                peek_fault("EOF while parsing an object");
                return false;
            }
            if (peek() != ':') {
                peek_fault("expected `:`");
                return false;
            }
            ++i_;
            Json value;
            if (!parse_value(value)) return false;
            out[key] = std::move(value);  // a repeated key keeps its last value
            skip_ws();
            if (at_end()) {
                peek_fault("EOF while parsing an object");
                return false;
            }
            if (peek() == '}') {
                ++i_;
                ++depth_;
                return true;
            }
            if (peek() != ',') {
                peek_fault("expected `,` or `}`");
                return false;
            }
            ++i_;
        }
    }

    // Reads exactly four hex digits of either case, most significant first: "00e9" gives 14 * 16 +
    // 9 = 233. A bad digit is consumed before the fault is recorded, so the column points at it.
    bool hex4(std::uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) {
                fault("EOF while parsing a string");
                return false;
            }
            const char c = s_[i_++];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else {
                fault("invalid escape");
                return false;
            }
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // After the opening quote.
    bool parse_string(std::string& out) {
        while (true) {
            const std::size_t start = i_;
            // Plain bytes are copied in runs up to the next quote, backslash or control byte. The
            // cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and
            // be taken for control characters.
            while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' &&
                   static_cast<unsigned char>(s_[i_]) >= 0x20) {
                ++i_;
            }
            out.append(s_.substr(start, i_ - start));
            if (at_end()) {
                fault("EOF while parsing a string");
                return false;
            }
            const char c = s_[i_++];
            if (c == '"') {
                // The check waits for the closing quote, because a multi-byte character can be
                // judged only once all its bytes are there.
                if (!valid_utf8(out)) out = utf8_lossy(out);
                return true;
            }
            if (c != '\\') {
                fault("control character (\\u0000-\\u001F) found while parsing a string");
                return false;
            }
            if (at_end()) {
                fault("EOF while parsing a string");
                return false;
            }
            const char e = s_[i_++];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    std::uint32_t u;
                    if (!hex4(u)) return false;
                    // A low surrogate is valid only as the second half of a pair, which the branch
                    // below consumes, so one met here stands alone.
                    if (u >= 0xDC00 && u <= 0xDFFF) {
                        fault("lone leading surrogate in hex escape");
                        return false;
                    }
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
                            // Steps over the byte that broke the pair so that the column includes
                            // it; at the end of the text there is none to step over.
                            if (i_ < s_.size()) ++i_;
                            fault("unexpected end of hex escape");
                            return false;
                        }
                        i_ += 2;
                        std::uint32_t low;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) {
                            fault("lone leading surrogate in hex escape");
                            return false;
                        }
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, static_cast<char32_t>(u));
                    break;
                }
                default:
                    fault("invalid escape");
                    return false;
            }
        }
    }

    static bool valid_utf8(std::string_view s) {
        for (unsigned char c : s) {
            // Pure ASCII returns without building a copy. From the first higher byte on, the text
            // counts as valid if the lossy conversion leaves it unchanged.
            if (c >= 0x80) return utf8_lossy(s) == s;
        }
        return true;
    }

    // After an optional minus sign.
    bool parse_number(bool positive, Json& out) {
        // Steps back over the minus already consumed, so that the conversions below see the sign.
        const std::size_t start = positive ? i_ : i_ - 1;
        if (at_end()) {
            fault("EOF while parsing a value");
            return false;
        }
        const char first = s_[i_];
        if (first < '0' || first > '9') {
            ++i_;
            fault("invalid number");
            return false;
        }
        // A fraction or an exponent makes the number floating even when its value is whole: 1e2 is
        // stored as 100.0, not as the integer 100.
        bool is_float = false;
        ++i_;
        if (first == '0') {
            // JSON allows no leading zeros, so "01" fails at column 2, while "0" and "0.5" go on.
            if (!at_end() && peek() >= '0' && peek() <= '9') {
                peek_fault("invalid number");
                return false;
            }
        } else {
            while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
        }
        if (!at_end() && peek() == '.') {
            is_float = true;
            ++i_;
            if (at_end()) {
                fault("EOF while parsing a value");
                return false;
            }
            if (peek() < '0' || peek() > '9') {
                ++i_;
                fault("invalid number");
                return false;
            }
            while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            is_float = true;
            ++i_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
            if (at_end()) {
                fault("EOF while parsing a value");
                return false;
            }
            if (peek() < '0' || peek() > '9') {
                ++i_;
                fault("invalid number");
                return false;
            }
            while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
        }
        const std::string_view text = s_.substr(start, i_ - start);
        // Integers are tried first to keep every digit, as a double is exact only up to 2^53. An
        // integer that does not fit falls through to the double below: 18446744073709551615 stays
        // an unsigned integer, and one more becomes floating.
        if (!is_float) {
            if (positive) {
                std::uint64_t v;
                auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (ec == std::errc() && p == text.data() + text.size()) {
                    out = v;
                    return true;
                }
            } else {
                std::int64_t v;
                auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                // An integer cannot hold negative zero, so "-0" is passed on and becomes the
                // double -0.0.
                if (ec == std::errc() && p == text.data() + text.size() && v != 0) {
                    out = v;
                    return true;
                }
            }
        }
        double d;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        // from_chars leaves d unset when the result is out of range, so this branch must supply
        // the value itself: 1e-400 becomes 0.0 and 1e400 is a fault.
        if (ec == std::errc::result_out_of_range) {
            // Underflow to zero is fine; overflow is not.
            if (text.find_first_of("123456789") == std::string_view::npos || !huge(text)) {
                out = positive ? 0.0 : -0.0;
                return true;
            }
            fault("number out of range");
            return false;
        }
        if (ec != std::errc() || !std::isfinite(d)) {
            fault("number out of range");
            return false;
        }
        out = d;
        return true;
    }

    // Whether an out-of-range number is too large (rather than too small).
    static bool huge(std::string_view text) {
        // The sign of the exponent tells the two cases apart.
        const std::size_t e = text.find_first_of("eE");
        if (e == std::string_view::npos) return true;
        return text.substr(e + 1).find('-') == std::string_view::npos;
    }

    std::string_view s_;
    // Next byte to consume; it only moves forward, so nothing is parsed twice.
    std::size_t i_ = 0;
    // Levels still available, counted down by enter().
    int depth_ = MAX_DEPTH;
    Fault fault_;
};

void write_string(std::string& out, std::string_view raw) {
    // Owns the repaired text that raw views from then on, so it has to live until the end of the
    // function.
    std::string fixed;
    for (unsigned char c : raw) {
        if (c >= 0x80) {
            fixed = utf8_lossy(raw);
            raw = fixed;
            break;
        }
    }
    out.push_back('"');
    static constexpr char HEX[] = "0123456789abcdef";
    for (char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                if (c < 0x20) {
                    out.append("\\u00");
                    out.push_back(HEX[c >> 4]);
                    out.push_back(HEX[c & 15]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// Shortest round-trip digits: plain decimals (".0" for whole numbers) from 1e-5 up to
// 1e16, scientific notation without a plus sign outside that range.
void write_double(std::string& out, double d) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    if (d == 0) {
        // Both zeros compare equal to 0, so only the sign bit can tell them apart.
        out.append(std::signbit(d) ? "-0.0" : "0.0");
        return;
    }
    // The shortest scientific form of a double takes at most 24 characters, so the conversion
    // cannot run out of room.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos)) {
        if (c != '.') digits.push_back(c);
    }
    int exp10 = 0;
    // from_chars accepts a minus but no plus, so a plus is skipped by hand.
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
    const int length = static_cast<int>(digits.size());
    // 1234.5 arrives as "1.2345e+03": digits "12345", exp10 3 and length 5 give k = -1 and kk = 4,
    // so the point goes after the fourth digit.
    const int k = exp10 - length + 1;  // value = digits * 10^k
    const int kk = length + k;         // 10^(kk-1) <= value < 10^kk
    // Whole numbers are padded with k zeros: 100 has digits "1", k = 2 and kk = 3, giving "100.0".
    // 1e16 has kk = 17 and goes to the scientific branch.
    if (k >= 0 && kk <= 16) {
        out.append(digits).append(static_cast<std::size_t>(k), '0').append(".0");
    } else if (kk > 0 && kk <= 16) {
        out.append(digits.substr(0, static_cast<std::size_t>(kk))).push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(kk)));
    } else if (kk > -5 && kk <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-kk), '0').append(digits);
    } else {
        // 1.5e-7 has digits "15" and kk = -6, giving "1.5e-7".
        out.push_back(digits[0]);
        if (length > 1) out.append(".").append(digits.substr(1));
        out.push_back('e');
        out.append(std::to_string(kk - 1));
    }
}

void write_value(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: out.append("null"); break;
        case Json::value_t::boolean: out.append(v.get<bool>() ? "true" : "false"); break;
        case Json::value_t::number_integer: out.append(std::to_string(v.get<std::int64_t>())); break;
        // Kept apart from the signed case because values above the int64 maximum would not survive
        // the conversion.
        case Json::value_t::number_unsigned: out.append(std::to_string(v.get<std::uint64_t>())); break;
        case Json::value_t::number_float: write_double(out, v.get<double>()); break;
        case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& e : v) {
                if (!first) out.push_back(',');
                first = false;
                write_value(out, e);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            // nlohmann::json keeps its members in a std::map: ascending byte order already.
            out.push_back('{');
            bool first = true;
            for (const auto& [key, e] : v.items()) {
                if (!first) out.push_back(',');
                first = false;
                write_string(out, key);
                out.push_back(':');
                write_value(out, e);
            }
            out.push_back('}');
            break;
        }
        // Neither kind has a JSON form, and the reader above produces neither.
        case Json::value_t::binary:
        case Json::value_t::discarded: out.append("null"); break;
    }
}

}  // namespace

// Exceptions thrown while parsing, such as a failed allocation, come back as error text too, but
// without a line and column.
std::expected<Json, std::string> read_json_text(std::string_view text) {
    try {
        return Reader(text).run();
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::string write_json(const Json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace quorvel::relay
