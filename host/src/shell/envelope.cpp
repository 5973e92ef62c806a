/*
 * Turns the text of a page call into a PageMessage, and a reply into the JSON text sent back.
 * read_page_message repairs the text, parses it under a depth limit, and checks the secret before
 * it looks at the command and its arguments. Its error text can go to message_refusal, which picks
 * the status by comparing it with REFUSED_TEXT, so that wording must stay shared.
 * check_call_request judges the method and headers alone. No state is kept between calls.
 */
#include "shell/envelope.hpp"

#include <cstdint>

namespace quorvel::shell {

namespace {
// Compares without stopping at the first difference, so timing tells nothing.
bool same_secret(std::string_view a, std::string_view b) {
    // An empty expected secret matches nothing, not even an empty string from the page. Equal
    // sizes also keep b[i] in range below.
    if (a.size() != b.size() || b.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Reads the first four characters and ignores the rest: "D83D" grows through 0xD, 0xD8 and 0xD83
// to 0xD83D.
std::optional<std::uint16_t> hex4(std::string_view s) {
    if (s.size() < 4) return std::nullopt;
    std::uint16_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = s[i];
        v = static_cast<std::uint16_t>(v << 4);
        if (c >= '0' && c <= '9') v |= static_cast<std::uint16_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint16_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint16_t>(c - 'A' + 10);
        else return std::nullopt;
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
        // A successful hex4 proves that at least six characters follow from i, so the substr at i
        // + 6 cannot throw. The order of these tests matters.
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
        // The replacement is six characters, like the escape it replaces, so the result has
        // exactly the input's size.
        if (out.empty()) out.reserve(json.size());
        out.append(json.substr(done, at - done)).append("\\ufffd");
        done = at + length;
    }
    // Any hit moves done past its six characters, so 0 means that none was found.
    if (done == 0) return std::string(json);
    out.append(json.substr(done));
    return out;
}

std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view secret) {
    // A lone surrogate (from a string cut through a character) becomes U+FFFD, as the web
    // view's own text encoder makes it; values nested too deep are dropped while parsing, so
    // nothing downstream ever walks them.
    bool too_deep = false;
    const bridge::Json::parser_callback_t limit = [&](int depth, bridge::Json::parse_event_t event, bridge::Json&) {
        // `depth` counts the containers around this one: 0 for the envelope, 1 for the args.
        const bool opens = event == bridge::Json::parse_event_t::object_start ||
                           event == bridge::Json::parse_event_t::array_start;
        // The limit is 1 + 512 = 513: args opens at depth 1 and its 512th level at depth 512,
        // which is kept. A container opening at 513 is discarded, while the parse goes on.
        if (opens && depth >= ENVELOPE_LEVELS + MAX_ARGS_DEPTH) {
            too_deep = true;
            return false;
        }
        return true;
    };
    std::size_t length = 0;
    const bool lone = next_lone_surrogate(text, 0, length) != std::string_view::npos;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // The text is copied only when it holds a lone surrogate.
    bridge::Json msg = lone ? bridge::Json::parse(replace_lone_surrogates(text), limit, false)
                            : bridge::Json::parse(text, limit, false);
    if (msg.is_discarded() || !msg.is_object()) return std::unexpected(std::string(REFUSED_TEXT));
    const auto s = msg.find("s");
    if (s == msg.end() || !s->is_string() || !same_secret(s->get_ref<const std::string&>(), secret)) {
        return std::unexpected(std::string(REFUSED_TEXT));
    }
    const auto c = msg.find("c");
    if (c == msg.end() || !c->is_string()) return std::unexpected(std::string("call without a command name"));
    PageMessage out{c->get<std::string>(), bridge::Json::object()};
    // Leaves args as the empty object; the flag tells the caller why.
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
    // The slash after the origin stops a longer host name that merely begins with the same text.
    // The size test must come first to keep that index in range.
    const bool page_document = referer && referer->size() > page_origin.size() && referer->starts_with(page_origin) &&
                               (*referer)[page_origin.size()] == '/';
    // A missing Origin header is accepted, a missing Referer is not. An empty page origin is
    // refused outright, since every text starts with it.
    if (foreign_origin || page_origin.empty() || !page_document) return Refusal{403, std::string(REFUSED_TEXT)};
    return std::nullopt;
}

Refusal oversize_refusal() {
    return Refusal{413, "call refused: larger than " + std::to_string(MAX_CALL_BYTES >> 20) + " MB"};
}

Refusal message_refusal(std::string text) {
    // The status is worked out before the text is moved away.
    const int status = text == REFUSED_TEXT ? 403 : 400;
    return Refusal{status, std::move(text)};
}

EnvelopeParts reply_envelope_parts(bridge::Reply reply) {
    EnvelopeParts parts{reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)", std::move(reply.json), "}"};
    // The value is spliced in unparsed, so an empty one would break the JSON; it goes out as null.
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
