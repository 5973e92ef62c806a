#include "page_call/envelope.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

#include "json/scan.hpp"
#include "quorvel/engine/text.hpp"
#include "page_call/navigation_rules.hpp"

namespace quorvel::shell {

namespace {
// Compares without stopping at the first difference, so timing tells nothing.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size() || b.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<std::uint16_t> hex4(std::string_view s) {
    if (s.size() < 4) return std::nullopt;
    std::uint16_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int d = engine::text::hex_digit_value(s[i]);
        if (d < 0) return std::nullopt;
        v = static_cast<std::uint16_t>(v << 4 | d);
    }
    return v;
}

bool is_high(std::uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(std::uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The depth at which the parse stops keeping values; the envelope object itself is level 1.
constexpr int ENVELOPE_LEVELS = 1;
}  // namespace

namespace {
// The position of the first lone surrogate escape at or after `from`, or npos.
std::size_t next_lone_surrogate(std::string_view json, std::size_t from, std::size_t& escape_length) {
    std::size_t i = json.find('\\', from);
    while (i != std::string_view::npos && i + 1 < json.size()) {
        if (json[i + 1] != 'u') {
            i = json.find('\\', i + 2);  // a two-character escape, \\ included
            continue;
        }
        const auto unit = hex4(json.substr(i + 2));
        if (unit && is_high(*unit) && json.substr(i + 6, 2) == "\\u") {
            if (const auto next = hex4(json.substr(i + 8)); next && is_low(*next)) {
                i = json.find('\\', i + 12);  // a proper pair
                continue;
            }
        }
        if (unit && (is_high(*unit) || is_low(*unit))) {
            escape_length = 6;
            return i;
        }
        i = json.find('\\', i + 2);
    }
    return std::string_view::npos;
}
}  // namespace

std::string replace_lone_surrogates(std::string_view json) {
    std::string out;
    std::size_t done = 0;
    std::size_t length = 0;
    for (std::size_t at = next_lone_surrogate(json, 0, length); at != std::string_view::npos;
         at = next_lone_surrogate(json, done, length)) {
        if (out.empty()) out.reserve(json.size());
        out.append(json.substr(done, at - done)).append("\\ufffd");
        done = at + length;
    }
    if (done == 0) return std::string(json);
    out.append(json.substr(done));
    return out;
}

namespace {
// Reads a call's JSON text into the arguments' value type, with the rules of the library's own
// parser (strict JSON, UTF-8 checked, the same number types), at the speed of a copy for long
// strings, which are most of a large call. Differs in two ways, both on purpose: an unpaired
// UTF-16 surrogate escape reads as U+FFFD, and a container nested deeper than the limit is
// checked but not kept (the reader is told, through `too_deep`).
class MessageReader {
public:
    MessageReader(std::string_view text, int max_depth) : text_(text), max_depth_(max_depth) {}

    // The whole text as one value; false on any fault.
    bool read(bridge::Json& out) {
        skip_space();
        if (!value(out, 0)) return false;
        skip_space();
        return at_ == text_.size();
    }

    bool too_deep() const { return too_deep_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int max_depth_;
    bool too_deep_ = false;

    bool more() const { return at_ < text_.size(); }
    char peek() const { return text_[at_]; }

    void skip_space() {
        while (more()) {
            const char c = peek();
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++at_;
        }
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // `depth` counts the containers around this value.
    bool value(bridge::Json& out, int depth) {
        if (!more()) return false;
        switch (peek()) {
            case '{':
            case '[':
                if (depth >= max_depth_) {
                    too_deep_ = true;
                    out = bridge::Json(bridge::Json::value_t::discarded);
                    return skip_container();
                }
                return peek() == '{' ? object(out, depth) : array(out, depth);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't': out = true; return literal("true");
            case 'f': out = false; return literal("false");
            case 'n': out = nullptr; return literal("null");
            default: return number(out);
        }
    }

    bool object(bridge::Json& out, int depth) {
        ++at_;
        out = bridge::Json::object();
        auto& members = out.get_ref<bridge::Json::object_t&>();
        skip_space();
        if (more() && peek() == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            std::string key;
            if (!more() || peek() != '"' || !string(key)) return false;
            skip_space();
            if (!more() || peek() != ':') return false;
            ++at_;
            skip_space();
            bridge::Json member;
            if (!value(member, depth + 1)) return false;
            // The last of two equal keys holds; a value left out leaves its key out.
            if (member.is_discarded()) {
                members.erase(key);
            } else {
                members[std::move(key)] = std::move(member);
            }
            skip_space();
            if (!more()) return false;
            const char c = text_[at_++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    bool array(bridge::Json& out, int depth) {
        ++at_;
        out = bridge::Json::array();
        auto& items = out.get_ref<bridge::Json::array_t&>();
        skip_space();
        if (more() && peek() == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            skip_space();
            bridge::Json item;
            if (!value(item, depth + 1)) return false;
            if (!item.is_discarded()) items.push_back(std::move(item));
            skip_space();
            if (!more()) return false;
            const char c = text_[at_++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }

    // Finds the end of a container without descending into it, then has the library's parser
    // (which keeps its own stack, whatever the depth) check the text.
    bool skip_container() {
        const std::size_t start = at_;
        std::size_t open = 0;
        while (more()) {
            const char c = text_[at_++];
            if (c == '"') {
                while (more() && peek() != '"') at_ += peek() == '\\' ? 2u : 1u;
                if (!more()) return false;
                ++at_;
            } else if (c == '[' || c == '{') {
                ++open;
            } else if (c == ']' || c == '}') {
                if (--open == 0) break;
            }
        }
        if (open != 0) return false;
        const std::string_view part = text_.substr(start, at_ - start);
        std::size_t length = 0;
        return next_lone_surrogate(part, 0, length) == std::string_view::npos
                   ? bridge::Json::accept(part)
                   : bridge::Json::accept(replace_lone_surrogates(part));
    }

    bool number(bridge::Json& out) {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (more() && peek() >= '0' && peek() <= '9') ++at_;
            return at_ > from;
        };
        const bool negative = more() && peek() == '-';
        if (negative) ++at_;
        if (!more()) return false;
        if (peek() == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        bool whole = true;
        if (more() && peek() == '.') {
            ++at_;
            whole = false;
            if (!digits()) return false;
        }
        if (more() && (peek() == 'e' || peek() == 'E')) {
            ++at_;
            whole = false;
            if (more() && (peek() == '+' || peek() == '-')) ++at_;
            if (!digits()) return false;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        if (whole) {
            // Whole numbers that fit keep their integer type, as the library reads them.
            if (negative) {
                bridge::Json::number_integer_t n = 0;
                if (const auto r = std::from_chars(first, last, n); r.ec == std::errc() && r.ptr == last) {
                    out = n;
                    return true;
                }
            } else {
                bridge::Json::number_unsigned_t n = 0;
                if (const auto r = std::from_chars(first, last, n); r.ec == std::errc() && r.ptr == last) {
                    out = n;
                    return true;
                }
            }
        }
        // strtod in the C locale, as the library reads numbers: a value too small for a double
        // reads as zero, one too large is a fault.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
        const std::string token(first, last);
        char* end = nullptr;
        const double d = strtod_l(token.c_str(), &end, c_locale);
        if (end != token.c_str() + token.size() || !std::isfinite(d)) return false;
        out = d;
        return true;
    }

    std::optional<std::uint16_t> unit_escape() {
        if (text_.substr(at_, 2) != "\\u") return std::nullopt;
        const auto unit = hex4(text_.substr(at_ + 2));
        if (unit) at_ += 6;
        return unit;
    }

    bool string(std::string& out) {
        ++at_;
        for (;;) {
            // Plain bytes go across in runs.
            const std::size_t run = at_;
            at_ = json::plain_run_end(text_, at_, true);
            out.append(text_.data() + run, at_ - run);
            if (!more()) return false;
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                // Well-formed UTF-8 only (no overlong forms, surrogates or values past
                // U+10FFFF): a byte of 0x80 or more that decodes alone is a fault.
                const std::size_t n = engine::text::decode(text_, at_).len;
                if (n == 1) return false;
                out.append(text_.data() + at_, n);
                at_ += n;
                continue;
            }
            if (!escape(out)) return false;
        }
    }

    bool escape(std::string& out) {
        if (at_ + 1 >= text_.size()) return false;
        const char c = text_[at_ + 1];
        if (c == 'u') {
            const auto unit = unit_escape();
            if (!unit) return false;
            if (is_high(*unit)) {
                const std::size_t before = at_;
                if (const auto next = unit_escape(); next && is_low(*next)) {
                    engine::text::append_utf8(out,
                                              0x10000 + ((std::uint32_t{*unit} - 0xD800) << 10) + (*next - 0xDC00));
                    return true;
                }
                at_ = before;  // the next escape stands on its own
                engine::text::append_utf8(out, 0xFFFD);
                return true;
            }
            engine::text::append_utf8(out, is_low(*unit) ? 0xFFFD : *unit);
            return true;
        }
        char plain = 0;
        switch (c) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            default: return false;
        }
        out += plain;
        at_ += 2;
        return true;
    }
};
}  // namespace

std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view secret) {
    // A lone surrogate (from a string cut through a character) becomes U+FFFD, as the web
    // view's own text encoder makes it; values nested too deep are dropped while reading, so
    // nothing downstream ever walks them.
    MessageReader reader(text, ENVELOPE_LEVELS + MAX_ARGS_DEPTH);
    bridge::Json msg;
    if (!reader.read(msg)) return std::unexpected(std::string(REFUSED_TEXT));
    const bool too_deep = reader.too_deep();
    if (msg.is_discarded() || !msg.is_object()) return std::unexpected(std::string(REFUSED_TEXT));
    const auto s = msg.find("s");
    if (s == msg.end() || !s->is_string() || !same_secret(s->get_ref<const std::string&>(), secret)) {
        return std::unexpected(std::string(REFUSED_TEXT));
    }
    const auto c = msg.find("c");
    if (c == msg.end() || !c->is_string()) return std::unexpected(std::string("call without a command name"));
    PageMessage out{c->get<std::string>(), bridge::Json::object()};
    if (too_deep) {
        out.too_deep = true;
        return out;
    }
    if (const auto a = msg.find("a"); a != msg.end()) out.args = std::move(*a);
    return out;
}

std::optional<Refusal> check_call_request(std::string_view method, std::optional<std::string_view> origin,
                                          std::optional<std::string_view> referer, std::string_view page_origin) {
    if (method != "POST") return Refusal{405, "call refused: the bridge takes POST requests only"};
    const bool foreign_origin = origin && *origin != page_origin;
    const bool page_document = referer && is_page_document(*referer, page_origin);
    if (foreign_origin || page_origin.empty() || !page_document) return Refusal{403, std::string(REFUSED_TEXT)};
    return std::nullopt;
}

std::optional<Refusal> check_call_key(std::optional<std::string_view> key, std::string_view secret) {
    if (!key || !same_secret(*key, secret)) return Refusal{403, std::string(REFUSED_TEXT)};
    return std::nullopt;
}

Refusal oversize_refusal() {
    return Refusal{413, "call refused: larger than " + std::to_string(MAX_CALL_BYTES >> 20) + " MB"};
}

Refusal message_refusal(std::string text) {
    const int status = text == REFUSED_TEXT ? 403 : 400;
    return Refusal{status, std::move(text)};
}

EnvelopeParts reply_envelope_parts(bridge::Reply reply) {
    EnvelopeParts parts{reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)", std::move(reply.json), "}"};
    if (parts.value.empty()) parts.value = "null";
    return parts;
}

std::string reply_envelope(const bridge::Reply& reply) {
    EnvelopeParts parts = reply_envelope_parts(reply);
    std::string out;
    out.reserve(parts.head.size() + parts.value.size() + parts.tail.size());
    out.append(parts.head).append(parts.value).append(parts.tail);
    return out;
}

}  // namespace quorvel::shell
