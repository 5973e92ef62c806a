/*
 * Checks how the security policy sent with an HTML document is made. apply_policy puts a fresh
 * number in place of each nonce placeholder, then adds those nonces and the given hashes to the
 * script or style directive. respond looks up the file and adds the policy header for HTML, not
 * for the stylesheet tried here. The nonce source is passed in as a function, so tests can use a
 * counter with known numbers, or system_nonce where the values must differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "assets/content_policy.hpp"
#include "assets/response.hpp"
#include "shell/app_config.hpp"
#include "test_page.hpp"

using namespace quorvel::assets;
using quorvel::shell::SECURITY_POLICY;

namespace {

// The counter lives inside the returned function, which has to be mutable to change it.
// counting(41) gives 41, then 42, and a second counting call starts a count of its own.
NonceSource counting(std::uint64_t start) {
    return [n = start]() mutable { return n++; };
}

// Three different values, so a hash that is dropped or written twice changes the header.
const PolicyHash THREE[] = {
    {PolicyHash::Script, "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='"},
    {PolicyHash::Script, "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB='"},
    {PolicyHash::Script, "'sha256-CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC='"},
};

// Splits at semicolons and drops the spaces in front of each part. As a set, the result ignores
// the order of directives, but the sources within one directive are still compared in order.
std::set<std::string> directives(const std::string& header) {
    std::set<std::string> out;
    std::stringstream ss(header);
    std::string part;
    while (std::getline(ss, part, ';')) {
        while (!part.empty() && part.front() == ' ') part.erase(0, 1);
        out.insert(part);
    }
    return out;
}

TEST(ConfiguredPolicy, Is273Bytes) { EXPECT_EQ(SECURITY_POLICY.size(), 273u); }

// Compares the whole string, not the set of directives: with nothing to add, even the order and
// spacing of the configured text must survive.
TEST(ApplyPolicy, WithoutHashesOrNoncesThePolicyStaysAsConfigured) {
    auto doc = apply_policy("<p>x</p>", SECURITY_POLICY, {}, counting(1));
    EXPECT_EQ(doc.header, SECURITY_POLICY);
    EXPECT_EQ(doc.html, "<p>x</p>");
}

// The hashes follow the sources already in script-src, in the order given, and the other five
// directives stay as they were.
TEST(ApplyPolicy, ThreeScriptHashesGoToScriptSrc) {
    auto doc = apply_policy("<p>x</p>", SECURITY_POLICY, THREE, counting(1));
    EXPECT_EQ(directives(doc.header),
              (std::set<std::string>{
                  "default-src 'self' customprotocol: asset:",
                  "connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:* http://localhost:* https:",
                  "img-src 'self' asset: http://asset.localhost data: blob: https:", "font-src 'self' data:",
                  "style-src 'self' 'unsafe-inline'",
                  "script-src 'self' 'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=' "
                  "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB=' "
                  "'sha256-CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC='"}));
}

// Numbers are given out in document order, the first tag 41 and the second 42, and the header must
// list both or the browser would block one of the scripts.
TEST(ApplyPolicy, EachScriptPlaceholderGetsItsOwnNonce) {
    const std::string html = std::string("<script nonce=\"") + std::string(SCRIPT_NONCE_PLACEHOLDER) +
                             "\"></script><script nonce=\"" + std::string(SCRIPT_NONCE_PLACEHOLDER) + "\"></script>";
    auto doc = apply_policy(html, "script-src 'self'", {}, counting(41));
    EXPECT_EQ(doc.html, "<script nonce=\"41\"></script><script nonce=\"42\"></script>");
    EXPECT_EQ(doc.header, "script-src 'self' 'nonce-41' 'nonce-42'");
}

TEST(ApplyPolicy, NoncesComeBeforeHashes) {
    // The placeholder stands alone, without a tag: the replacement works on the text and needs no
    // markup around it.
    const std::string html(SCRIPT_NONCE_PLACEHOLDER);
    const PolicyHash one[] = {{PolicyHash::Script, "'sha256-x'"}};
    auto doc = apply_policy(html, "script-src 'self'", one, counting(7));
    EXPECT_EQ(doc.header, "script-src 'self' 'nonce-7' 'sha256-x'");
}

// Without a script-src or style-src, browsers fall back to default-src, here 'none'. The directive
// that is created still begins with 'self', so adding a hash also lets in files from the page's
// own origin.
TEST(ApplyPolicy, MissingDirectiveIsCreatedWithSelf) {
    const PolicyHash one[] = {{PolicyHash::Script, "'sha256-x'"}, {PolicyHash::Style, "'sha256-y'"}};
    auto doc = apply_policy("", "default-src 'none'", one, counting(1));
    EXPECT_EQ(doc.header, "default-src 'none'; script-src 'self' 'sha256-x'; style-src 'self' 'sha256-y'");
}

TEST(ApplyPolicy, StyleNoncesGoToStyleSrc) {
    const std::string html = "<style nonce=\"" + std::string(STYLE_NONCE_PLACEHOLDER) + "\">";
    auto doc = apply_policy(html, SECURITY_POLICY, {}, counting(5));
    EXPECT_EQ(doc.html, "<style nonce=\"5\">");
    EXPECT_TRUE(directives(doc.header).contains("style-src 'self' 'unsafe-inline' 'nonce-5'"));
    // A style nonce must leave script-src as it was.
    EXPECT_TRUE(directives(doc.header).contains("script-src 'self'"));
}

// The repair happens even when there is no placeholder to replace.
TEST(ApplyPolicy, DocumentIsDecodedLossily) {
    auto doc = apply_policy(
        "a\xFF"
        "b",
        "script-src 'self'", {}, counting(1));
    EXPECT_EQ(doc.html,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(ApplyPolicy, PlaceholdersHaveTheirFixedLengths) {
    EXPECT_EQ(SCRIPT_NONCE_PLACEHOLDER.size(), 22u);
    EXPECT_EQ(STYLE_NONCE_PLACEHOLDER.size(), 21u);
}

// Asks only for two different values among eight, which a constant source would fail; a chance
// repeat does no harm.
TEST(SystemNonce, DiffersBetweenCalls) {
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 8; ++i) seen.insert(system_nonce());
    EXPECT_GT(seen.size(), 1u);
}

TEST(Respond, HtmlGetsPolicyAndOrigin) {
    test_page::TestPage page;
    page.add("/index.html", "<div id=root></div>");
    page.add("/assets/a.css", "body{}");
    page.add("/flag-cn.svg", "<svg/>");
    auto files = page.files();
    // "/settings" has no file, so the index answers, and the type follows the file served, not the
    // path asked for. The document has no placeholder and the page no hashes, so the policy header
    // equals the configured text.
    auto r = respond(files, "/settings", SECURITY_POLICY, "app://localhost", counting(1));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->key, "/index.html");
    EXPECT_EQ(r->content_type, "text/html");
    EXPECT_EQ(r->body, "<div id=root></div>");
    // Must stop the test on a wrong count, since the next lines index all three headers.
    ASSERT_EQ(r->headers.size(), 3u);
    EXPECT_EQ(r->headers[0], (std::pair<std::string, std::string>{"Content-Type", "text/html"}));
    EXPECT_EQ(r->headers[1], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "app://localhost"}));
    EXPECT_EQ(r->headers[2],
              (std::pair<std::string, std::string>{"Content-Security-Policy", std::string(SECURITY_POLICY)}));

    auto css = respond(files, "/assets/a.css/", SECURITY_POLICY, "app://localhost", counting(1));
    ASSERT_TRUE(css.has_value());
    EXPECT_EQ(css->content_type, "text/css");
    EXPECT_EQ(css->headers.size(), 2u);  // no policy header for non-HTML files

    auto svg = respond(files, "/flag%2Dcn.svg", SECURITY_POLICY, "app://localhost", counting(1));
    ASSERT_TRUE(svg.has_value());
    EXPECT_EQ(svg->content_type, "image/svg+xml");
}

TEST(Respond, FreshNoncesPerResponse) {
    test_page::TestPage page;
    // The document is nothing but the placeholder, so each response body is the nonce itself and
    // can be looked up in the header.
    page.add("/index.html", std::string(SCRIPT_NONCE_PLACEHOLDER));
    auto files = page.files();
    auto a = respond(files, "/", SECURITY_POLICY, "app://localhost", system_nonce);
    auto b = respond(files, "/", SECURITY_POLICY, "app://localhost", system_nonce);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->body, b->body);
    // The number in the document and the one in the policy header must be the same, or the browser
    // would refuse the script.
    EXPECT_NE(a->headers[2].second.find("'nonce-" + a->body + "'"), std::string::npos);
}

}  // namespace
