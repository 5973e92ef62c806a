// The engine's one escaping function, and the small markup builders built on it.
#include "quorvel/engine/theme.hpp"
#include "theme/markup.hpp"

namespace quorvel::engine::theme {

std::string escape_html(std::string_view s) {
    std::string out;
    detail::append_escaped(out, s);
    return out;
}

namespace detail {

void append_escaped(std::string& out, std::string_view s) {
    // The four replaced characters are ASCII, and ASCII bytes never occur inside a multi-byte
    // UTF-8 sequence, so a byte walk is a character walk here and leaves every other byte,
    // valid or not, exactly as it was.
    out.reserve(out.size() + s.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::string_view rep;
        switch (s[i]) {
            case '"': rep = "&quot;"; break;
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            default: continue;
        }
        out.append(s.substr(from, i - from));
        out.append(rep);
        from = i + 1;
    }
    out.append(s.substr(from));
}

std::string leaf(std::string_view s) {
    std::string out = R"(<span leaf="">)";
    append_escaped(out, s);
    out += "</span>";
    return out;
}

std::string num(std::uint16_t n) { return std::to_string(n); }

void fill(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args) {
    auto arg = args.begin();
    std::size_t from = 0;
    while (true) {
        const std::size_t at = tmpl.find("{}", from);
        if (at == std::string_view::npos) break;
        out.append(tmpl.substr(from, at - from));
        if (arg != args.end()) out.append(*arg++);
        from = at + 2;
    }
    out.append(tmpl.substr(from));
}

}  // namespace detail
}  // namespace quorvel::engine::theme
