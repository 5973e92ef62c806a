/*
 * Builds the Content-Security-Policy value for a document and rewrites the document to match it.
 * The policy text is split into directives, placeholders in the HTML are swapped for nonces, and
 * those nonces are added with the hashes to script-src and style-src before the directives are
 * joined again. Header and HTML carry the same numbers, so the two results of one call belong
 * together and must not be mixed with those of another.
 */
#include "assets/content_policy.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/random.h>

#include "quorvel/engine/text.hpp"

namespace quorvel::assets {

namespace {
struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        size_t j = i;
        while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
        // Whitespace at the end leaves i and j both at the end of the text; the check keeps that
        // from adding an empty word.
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::vector<Directive> parse_policy(std::string_view policy) {
    std::vector<Directive> out;
    size_t start = 0;
    // With "<=" the piece after the last ";" is handled even when it is empty. For a 5-character
    // policy without ";", end is 5 and start becomes 6, which ends the loop.
    while (start <= policy.size()) {
        size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        std::vector<std::string> parts = words(policy.substr(start, end - start));
        // Blank pieces, such as the one after a closing ";", are dropped here; parts.front() below
        // needs at least one word.
        if (!parts.empty()) {
            Directive d{std::move(parts.front()), {}};
            d.sources.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
            out.push_back(std::move(d));
        }
        start = end + 1;
    }
    return out;
}

// Replaces each placeholder occurrence by a fresh nonce; returns the nonces in order.
std::vector<std::uint64_t> fill_nonces(std::string& html, std::string_view placeholder, const NonceSource& nonce) {
    std::vector<std::uint64_t> made;
    size_t at = 0;
    while ((at = html.find(placeholder, at)) != std::string::npos) {
        const std::uint64_t value = nonce();
        const std::string text = std::to_string(value);
        html.replace(at, placeholder.size(), text);
        // Continues behind the inserted digits, not behind the placeholder's old length: a nonce
        // of 7 moves the position by 1, although 22 characters were replaced.
        at += text.size();
        made.push_back(value);
    }
    return made;
}

void extend(std::vector<Directive>& policy, std::string_view name, const std::vector<std::uint64_t>& nonces,
            const std::vector<std::string_view>& hashes) {
    // With nothing to add, the policy stays as configured and a missing directive is not created.
    if (nonces.empty() && hashes.empty()) return;
    auto it = std::find_if(policy.begin(), policy.end(), [&](const Directive& d) { return d.name == name; });
    if (it == policy.end()) {
        policy.push_back(Directive{std::string(name), {}});
        // push_back may move the vector's storage and invalidate the iterator, so it is taken
        // anew.
        it = policy.end() - 1;
    }
    // Without 'self', a directive created here would list only nonces and hashes, and same-origin
    // files matching neither would be blocked.
    if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end()) {
        it->sources.emplace_back("'self'");
    }
    for (std::uint64_t n : nonces) it->sources.push_back("'nonce-" + std::to_string(n) + "'");
    for (std::string_view h : hashes) it->sources.emplace_back(h);
}
}  // namespace

std::uint64_t system_nonce() {
    std::uint64_t value = 0;
    auto* p = reinterpret_cast<unsigned char*>(&value);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from the first
    // unfilled byte until all 8 are set.
    while (got < sizeof value) {
        const ssize_t n = getrandom(p + got, sizeof value - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    return value;
}

PolicedDocument apply_policy(std::string_view document, std::string_view policy, std::span<const PolicyHash> hashes,
                             const NonceSource& nonce) {
    PolicedDocument out{engine::text::to_valid_utf8(document), {}};
    std::vector<Directive> directives = parse_policy(policy);
    // These views borrow the text behind the hash entries; extend copies it into strings.
    std::vector<std::string_view> script_hashes, style_hashes;
    for (const PolicyHash& h : hashes)
        (h.kind == PolicyHash::Script ? script_hashes : style_hashes).push_back(h.source);
    // fill_nonces edits out.html in place while its returned nonces go to the directive, so the
    // two stay in step.
    extend(directives, "script-src", fill_nonces(out.html, SCRIPT_NONCE_PLACEHOLDER, nonce), script_hashes);
    extend(directives, "style-src", fill_nonces(out.html, STYLE_NONCE_PLACEHOLDER, nonce), style_hashes);
    // The result has the form "default-src 'self'; script-src 'self' 'nonce-7'": "; " between
    // directives, none at the end.
    for (size_t i = 0; i < directives.size(); ++i) {
        if (i > 0) out.header += "; ";
        out.header += directives[i].name;
        for (const std::string& s : directives[i].sources) {
            out.header += ' ';
            out.header += s;
        }
    }
    return out;
}

}  // namespace quorvel::assets
