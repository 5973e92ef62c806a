#include "shell/envelope.hpp"

namespace quorvel::shell {

namespace {
// Compares without stopping at the first difference, so timing tells nothing.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size() || b.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

std::expected<PageMessage, std::string> read_page_message(std::string_view text, std::string_view secret) {
    bridge::Json msg = bridge::Json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) return std::unexpected(std::string(REFUSED_TEXT));
    const auto s = msg.find("s");
    if (s == msg.end() || !s->is_string() || !same_secret(s->get_ref<const std::string&>(), secret)) {
        return std::unexpected(std::string(REFUSED_TEXT));
    }
    const auto c = msg.find("c");
    if (c == msg.end() || !c->is_string()) return std::unexpected(std::string("call without a command name"));
    PageMessage out{c->get<std::string>(), bridge::Json::object()};
    if (const auto a = msg.find("a"); a != msg.end()) out.args = std::move(*a);
    return out;
}

std::string reply_envelope(const bridge::Reply& reply) {
    std::string out = reply.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":";
    out += reply.json.empty() ? "null" : reply.json;
    out += '}';
    return out;
}

}  // namespace quorvel::shell
