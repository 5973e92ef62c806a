#include "json/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "json/scan.hpp"
#include "quorvel/engine/text.hpp"

namespace quorvel::json {

namespace text = engine::text;

namespace {

// ---------------------------------------------------------------------------------------
// Reading

// Builds the document from nlohmann's parse events and keeps what the fault text needs: the
// parser's own report, which containers are open, and whether an object's key was just read.
class Builder {
public:
    struct Report {
        std::size_t position = 0;  // bytes the lexer had read, one past the end when it ran out
        std::string what;
        bool out_of_range = false;
    };

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    // The lexer reads every other integer as unsigned: a signed zero is "-0", a float.
    bool number_integer(std::int64_t v) { return v == 0 ? put(Json(-0.0)) : put(Json(v)); }
    bool number_unsigned(std::uint64_t v) { return put(Json(v)); }
    bool number_float(double v, const std::string&) { return put(Json(v)); }
    bool string(std::string& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return false; }  // text never holds binary values
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool key(std::string& k) {
        key_ = std::move(k);
        after_key_ = true;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        report_ = Report{position, e.what(), e.id == 406};
        return false;
    }

    Json take() { return std::move(root_); }
    const Report& report() const { return report_; }
    bool too_deep() const { return too_deep_; }
    bool in_array() const { return !open_.empty() && open_.back()->is_array(); }
    bool in_object() const { return !open_.empty() && open_.back()->is_object(); }
    bool after_key() const { return after_key_; }

private:
    Json* place(Json value) {
        after_key_ = false;
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[key_];  // a repeated key keeps its last value
        slot = std::move(value);
        return &slot;
    }
    bool put(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json container) {
        if (open_.size() >= MAX_READ_LEVELS) {
            too_deep_ = true;
            return false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        after_key_ = false;
        return true;
    }

    Json root_;
    std::vector<Json*> open_;  // the containers being filled, innermost last
    std::string key_;
    bool after_key_ = false;
    bool too_deep_ = false;
    Report report_;
};

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `s` is the beginning (or the whole) of a JSON number.
bool number_prefix(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    if (i == s.size()) return i > 0;
    if (s[i] == '0') ++i;
    else if (is_digit(s[i]))
        while (i < s.size() && is_digit(s[i])) ++i;
    else return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
    }
    return i == s.size();
}

bool number_char(char c) { return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Start of the number (or the part of one) that ends at `end`: the longest number prefix.
// A token before it never continues it, or the lexer would have read them as one.
std::size_t number_start(std::string_view s, std::size_t end) {
    std::size_t from = end;
    while (from > 0 && number_char(s[from - 1])) --from;
    for (std::size_t k = from; k < end; ++k) {
        if (number_prefix(s.substr(k, end - k))) return k;
    }
    return end;
}

// Opening quote of the string whose text so far ends just before `end`.
std::size_t string_start(std::string_view s, std::size_t end) {
    for (std::size_t k = end; k-- > 0;) {
        if (s[k] != '"') continue;
        std::size_t slashes = 0;
        while (slashes < k && s[k - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) return k;
    }
    return 0;
}

// Start of a literal that broke off at `stop` ("tr" before the x of "trx"), or npos. Only a
// proper beginning counts: a whole literal before `stop` is a token of its own.
std::size_t literal_start(std::string_view s, std::size_t stop) {
    static constexpr std::string_view LITERALS[] = {"true", "false", "null"};
    for (std::size_t len = 4; len >= 1; --len) {
        if (len > stop) continue;
        const std::string_view part = s.substr(stop - len, len);
        for (std::string_view word : LITERALS) {
            if (len < word.size() && word.starts_with(part)) return stop - len;
        }
    }
    return std::string_view::npos;
}

// Position of the first bracket that opens a level deeper than `max_depth`, counting only
// brackets outside strings; npos when there is none.
std::size_t first_too_deep(std::string_view s, std::size_t max_depth) noexcept {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

struct Fault {
    std::string description;
    std::size_t index;  // bytes up to the place the fault names
};

// The part of nlohmann's message after "while parsing <context> - ".
std::string_view detail_of(std::string_view what) {
    const std::size_t dash = what.find(" - ");
    return dash == std::string_view::npos ? what : what.substr(dash + 3);
}

// Turns nlohmann's report into the fault the reader describes: what was expected where the
// offending token starts, judged from the byte before it and the containers open there.
Fault describe(std::string_view s, const Builder& b) {
    const Builder::Report& r = b.report();
    const std::size_t size = s.size();
    const std::size_t pos = r.position;
    const std::size_t at = std::min(pos, size);  // the offending byte consumed
    if (r.out_of_range) return {"number out of range", at};

    const std::string_view detail = detail_of(r.what);
    const bool lexer = !detail.starts_with("unexpected ");
    const std::string_view lexer_text =
        lexer ? detail.substr(0, std::min(detail.find("; last read: "), detail.size())) : std::string_view{};
    std::string_view token;
    if (!lexer) {
        token = detail.substr(11);
        token = token.substr(0, std::min(token.find(';'), token.size()));
    }
    const bool eof = token == "end of input";

    // Where the offending token starts.
    const std::size_t stop = pos > 0 ? pos - 1 : 0;  // the byte the lexer stopped at
    std::size_t start = stop;
    bool broken_literal = false;
    if (eof) {
        start = size;
    } else if (lexer && lexer_text.starts_with("invalid BOM")) {
        start = 0;  // a first byte EF that begins no byte-order mark (U+FFFD, say)
    } else if (lexer && lexer_text == "invalid literal") {
        if (const std::size_t lit = literal_start(s, stop); lit != std::string_view::npos) {
            start = lit;
            broken_literal = true;
        }
    } else if (lexer && lexer_text.starts_with("invalid number")) {
        start = number_start(s, std::min(stop, size));
    } else if (lexer) {
        start = string_start(s, std::min(stop, size));
    } else if (token == "true literal" || token == "null literal") {
        start = pos - 4;
    } else if (token == "false literal") {
        start = pos - 5;
    } else if (token == "string literal") {
        start = string_start(s, pos - 1);
    } else if (token == "number literal") {
        start = number_start(s, pos);
    }
    const std::size_t peeked = std::min(start + 1, size);

    std::size_t before = start;
    while (before > 0 && is_ws(s[before - 1])) --before;
    const char prev = before > 0 ? s[before - 1] : '\0';
    const bool at_value = before == 0 || prev == '[' || prev == ':' || (prev == ',' && b.in_array());
    const bool at_key = prev == '{' || (prev == ',' && b.in_object());
    const bool string_fault = lexer && lexer_text.starts_with("invalid string");

    if ((at_value || at_key) && string_fault) {
        const auto has = [&](std::string_view part) { return lexer_text.find(part) != std::string_view::npos; };
        if (has("missing closing quote")) return {"EOF while parsing a string", size};
        if (has("control character")) return {"control character (\\u0000-\\u001F) found while parsing a string", at};
        if (has("4 hex digits") || has("after backslash")) {
            return pos > size ? Fault{"EOF while parsing a string", size} : Fault{"invalid escape", at};
        }
        if (has("must follow")) return {"lone leading surrogate in hex escape", at};
        // A high surrogate without its low half: another escape that is not one, or none.
        if (pos <= size && pos >= 6 && s[pos - 6] == '\\' && s[pos - 5] == 'u') {
            return {"lone leading surrogate in hex escape", at};
        }
        if (pos >= 2 && pos - 2 < size && s[pos - 2] == '\\')
            return {"unexpected end of hex escape", std::min(pos - 1, size)};
        return {"unexpected end of hex escape", at};
    }
    if (at_value) {
        if (eof) return {"EOF while parsing a value", size};
        if (broken_literal) return pos > size ? Fault{"EOF while parsing a value", size} : Fault{"expected ident", at};
        if (lexer && lexer_text.starts_with("invalid number")) {
            return pos > size ? Fault{"EOF while parsing a value", size} : Fault{"invalid number", at};
        }
        if (prev == ',' && token == "']'") return {"trailing comma", peeked};
        return {"expected value", peeked};
    }
    if (at_key) {
        if (eof) return {"EOF while parsing an object", size};
        if (token == "'}'") return {"trailing comma", peeked};
        return {"key must be a string", peeked};
    }
    // After a value (or an object's key): a number straight after a leading zero is that
    // number's fault.
    if (start > 0 && start < size && is_digit(s[start]) && s[start - 1] == '0') return {"invalid number", peeked};
    if (b.in_object() && b.after_key()) {
        if (eof) return {"EOF while parsing an object", size};
        return {"expected `:`", peeked};
    }
    if (b.in_array()) {
        if (eof) return {"EOF while parsing a list", size};
        return {"expected `,` or `]`", peeked};
    }
    if (b.in_object()) {
        if (eof) return {"EOF while parsing an object", size};
        return {"expected `,` or `}`", peeked};
    }
    return {"trailing characters", peeked};
}

// The text nlohmann reads: invalid UTF-8 replaced (keeping where each replacement came from,
// so that a fault names the place in the text as given) and NUL, which nlohmann takes for the
// end of the input, swapped for another byte that is never JSON outside or inside a string.
class Prepared {
public:
    explicit Prepared(std::string_view original) {
        bool plain = true;
        for (char c : original) {
            if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
                plain = false;
                break;
            }
        }
        if (plain || (original.find('\0') == std::string_view::npos && text::is_valid_utf8(original))) {
            view_ = original;
            return;
        }
        text_.reserve(original.size() + 8);
        for (std::size_t pos = 0; pos < original.size();) {
            if (const std::size_t bad = text::ill_formed_length(original, pos); bad > 0) {
                moves_.push_back({text_.size(), pos, bad});
                text_.append("\xEF\xBF\xBD");
                pos += bad;
                continue;
            }
            const std::size_t len = text::decode(original, pos).len;
            const std::size_t start = text_.size();
            text_.append(original.substr(pos, len));
            if (text_[start] == '\0') text_[start] = '\x01';
            pos += len;
        }
        view_ = text_;
    }

    std::string_view text() const { return view_; }

    // The place in the original text of a place in the prepared one.
    std::size_t original_index(std::size_t index) const {
        std::size_t shift_from = 0, shift_to = 0;
        for (const Move& m : moves_) {
            if (index < m.at) break;
            if (index < m.at + 3) return m.from + std::min(index - m.at, m.length);
            shift_from = m.at + 3;
            shift_to = m.from + m.length;
        }
        return index - shift_from + shift_to;
    }

private:
    struct Move {
        std::size_t at;      // the replacement character's place in the prepared text
        std::size_t from;    // the replaced bytes' place in the original
        std::size_t length;  // how many bytes it replaced
    };
    std::string text_;
    std::string_view view_;
    std::vector<Move> moves_;
};

std::string located(std::string_view s, const Fault& f) {
    std::size_t line = 1, line_start = 0;
    for (std::size_t k = 0; k < f.index && k < s.size(); ++k) {
        if (s[k] == '\n') {
            ++line;
            line_start = k + 1;
        }
    }
    return f.description + " at line " + std::to_string(line) + " column " + std::to_string(f.index - line_start);
}

// ---------------------------------------------------------------------------------------
// Writing

// Escapes one string; the text has no invalid UTF-8.
void write_escaped(std::string& out, std::string_view raw) {
    static constexpr char HEX[] = "0123456789abcdef";
    // Room for the text and its quotes at once: growing past a long text would copy it.
    out.reserve(out.size() + raw.size() + 2);
    out.push_back('"');
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = plain_run_end(raw, 0, false); i < raw.size(); i = plain_run_end(raw, i + 1, false)) {
        const auto c = static_cast<unsigned char>(raw[i]);
        out.append(raw.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                out.append("\\u00");
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 15]);
        }
    }
    out.append(raw.substr(plain));
    out.push_back('"');
}

void write_string(std::string& out, std::string_view raw) {
    if (text::is_valid_utf8(raw)) write_escaped(out, raw);
    else write_escaped(out, text::to_valid_utf8(raw));
}

// Shortest round-trip digits: plain decimals (".0" for whole numbers) from 1e-5 up to
// 1e16, scientific notation without a plus sign outside that range.
void write_double(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    if (d == 0) {
        out.append(std::signbit(d) ? "-0.0" : "0.0");
        return;
    }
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
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
    const int length = static_cast<int>(digits.size());
    const int k = exp10 - length + 1;  // value = digits * 10^k
    const int kk = length + k;         // 10^(kk-1) <= value < 10^kk
    if (k >= 0 && kk <= 16) {
        out.append(digits).append(static_cast<std::size_t>(k), '0').append(".0");
    } else if (kk > 0 && kk <= 16) {
        out.append(digits.substr(0, static_cast<std::size_t>(kk))).push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(kk)));
    } else if (kk > -5 && kk <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-kk), '0').append(digits);
    } else {
        out.push_back(digits[0]);
        if (length > 1) out.append(".").append(digits.substr(1));
        out.push_back('e');
        out.append(std::to_string(kk - 1));
    }
}

// Compact JSON of any nlohmann value; scalars other than strings through `scalar`.
template <class J, class Scalar>
void write_value(std::string& out, const J& v, const Scalar& scalar) {
    switch (v.type()) {
        case J::value_t::string: write_string(out, v.template get_ref<const std::string&>()); break;
        case J::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& e : v) {
                if (!first) out.push_back(',');
                first = false;
                write_value(out, e, scalar);
            }
            out.push_back(']');
            break;
        }
        case J::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, e] : v.items()) {
                if (!first) out.push_back(',');
                first = false;
                write_string(out, key);
                out.push_back(':');
                write_value(out, e, scalar);
            }
            out.push_back('}');
            break;
        }
        default: scalar(out, v);
    }
}

std::string too_deep_text() { return "JSON 嵌套过深（超过 " + std::to_string(MAX_JSON_DEPTH) + " 层）"; }

// Iterative, so that measuring a deep value cannot itself overflow the stack.
template <class J>
bool deeper_than(const J& root, std::size_t max_depth) {
    struct Frame {
        const J* value;
        std::size_t depth;
    };
    std::vector<Frame> stack{{&root, 1}};
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (!f.value->is_structured()) continue;
        if (f.depth > max_depth) return true;
        for (const auto& child : *f.value) stack.push_back({&child, f.depth + 1});
    }
    return false;
}

template <class J>
std::expected<std::string, std::string> dump_any(const J& value) noexcept {
    try {
        if (deeper_than(value, MAX_JSON_DEPTH)) return std::unexpected(too_deep_text());
        // Long texts (a page's html, a render's report) are the common large replies: one
        // check of each string's UTF-8 and one pass of escaping write them several times
        // faster than the library does, in the same form; the library writes the other scalars.
        std::string out;
        write_value(out, value, [](std::string& o, const J& scalar) { o.append(scalar.dump()); });
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(std::string("内部错误：") + e.what());
    } catch (...) {
        return std::unexpected(std::string("内部错误"));
    }
}

}  // namespace

std::expected<Json, std::string> read_json_text(std::string_view original) {
    try {
        // nlohmann passes over a byte-order mark; to this reader it is a byte that begins
        // no value.
        if (original.starts_with("\xEF\xBB\xBF")) return std::unexpected(located(original, {"expected value", 1}));
        const Prepared prepared(original);
        Builder builder;
        if (Json::sax_parse(prepared.text(), &builder)) return builder.take();
        Fault fault = builder.too_deep()
                          ? Fault{"recursion limit exceeded", first_too_deep(prepared.text(), MAX_READ_LEVELS) + 1}
                          : describe(prepared.text(), builder);
        fault.index = prepared.original_index(fault.index);
        return std::unexpected(located(original, fault));
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<void, std::string> check_json_depth(std::string_view s, std::size_t max_depth) noexcept {
    if (first_too_deep(s, max_depth) == std::string_view::npos) return {};
    try {
        return std::unexpected(too_deep_text());
    } catch (...) {
        return std::unexpected(std::string());
    }
}

std::string parse_error_text(const std::exception& e) {
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        auto close = what.find("] ");
        if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    return std::string(what);
}

std::string write_json(const Json& value) {
    std::string out;
    write_value(out, value, [](std::string& o, const Json& v) {
        switch (v.type()) {
            case Json::value_t::null: o.append("null"); break;
            case Json::value_t::boolean: o.append(v.get<bool>() ? "true" : "false"); break;
            case Json::value_t::number_integer: o.append(std::to_string(v.get<std::int64_t>())); break;
            case Json::value_t::number_unsigned: o.append(std::to_string(v.get<std::uint64_t>())); break;
            case Json::value_t::number_float: write_double(o, v.get<double>()); break;
            default: o.append("null"); break;  // binary and discarded values have no text
        }
    });
    return out;
}

std::expected<std::string, std::string> dump_json(const OrderedJson& value) noexcept { return dump_any(value); }
std::expected<std::string, std::string> dump_json(const Json& value) noexcept { return dump_any(value); }

std::string dump_json_string(std::string_view raw) noexcept {
    try {
        std::string out;
        write_string(out, raw);
        return out;
    } catch (...) {
        return "\"内部错误\"";
    }
}

std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "unsupported value";
    }
}

}  // namespace quorvel::json
