// Address rules for page-supplied URLs: notations, normalisation and the order of the checks.
#include <gtest/gtest.h>

#include "relay/ip_address.hpp"
#include "relay/remote_url.hpp"
#include "relay/url_rules.hpp"

namespace quorvel::relay {
namespace {

// ok chooses which of the two readings of expected applies, so a case can demand either an exact
// normalised address or one exact refusal.
struct UrlCase {
    const char* input;
    const char* expected;  // the normalised href, or the error text
    bool ok;
};

class ValidateRemoteUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ValidateRemoteUrl, GivesTheNormalisedAddressOrTheRulesMessage) {
    const auto& c = GetParam();
    auto url = validate_remote_url(c.input);
    if (c.ok) {
        // ASSERT leaves the test here when the state is wrong, which keeps the next line from
        // reading a value that does not exist; the other branch does the same before it reads the
        // error.
        ASSERT_TRUE(url.has_value()) << c.input << " -> " << url.error();
        EXPECT_EQ(url->href(), c.expected) << c.input;
    } else {
        ASSERT_FALSE(url.has_value()) << c.input << " -> " << url->href();
        EXPECT_EQ(url.error(), c.expected) << c.input;
    }
}

// The texts are compared whole, so changing the wording in the rules means changing it here. Each
// rule has its own text, which is how a case can tell which check refused the address.
constexpr const char* HTTPS_ONLY = "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址";
constexpr const char* BLOCKED = "不允许访问内网或保留 IP 地址";
constexpr const char* INVALID = "请求地址格式无效";
constexpr const char* CREDENTIALS = "请求地址不能包含用户名或密码";
constexpr const char* NO_HOST = "请求地址缺少主机名";

INSTANTIATE_TEST_SUITE_P(
    Notations, ValidateRemoteUrl,
    ::testing::Values(
        // Loopback over plain http.
        UrlCase{"http://localhost", "http://localhost/", true},
        UrlCase{"http://LOCALHOST:8080/x", "http://localhost:8080/x", true},
        UrlCase{"http://127.8.9.10", "http://127.8.9.10/", true},
        UrlCase{"http://127.8.9.10:11434/api", "http://127.8.9.10:11434/api", true},
        UrlCase{"http://127.1", "http://127.0.0.1/", true}, UrlCase{"http://2130706433/", "http://127.0.0.1/", true},
        UrlCase{"http://0x7f.1/", "http://127.0.0.1/", true}, UrlCase{"http://0177.0.0.1/", "http://127.0.0.1/", true},
        UrlCase{"http://localhost:80/", "http://localhost/", true},
        // Plain http anywhere else; the scheme rule comes before the address table.
        UrlCase{"http://[::1]/", HTTPS_ONLY, false}, UrlCase{"http://192.168.1.5/", HTTPS_ONLY, false},
        UrlCase{"http://example.com/", HTTPS_ONLY, false}, UrlCase{"wss://example.com/", HTTPS_ONLY, false},
        UrlCase{"ftp://example.com/", HTTPS_ONLY, false}, UrlCase{"file:///etc/passwd", NO_HOST, false},
        // Blocked literals over https, in every notation.
        UrlCase{"https://192.168.1.5/", BLOCKED, false}, UrlCase{"https://10.0.0.1/", BLOCKED, false},
        UrlCase{"https://169.254.169.254/latest", BLOCKED, false}, UrlCase{"https://0.0.0.0/", BLOCKED, false},
        UrlCase{"https://224.0.0.1/", BLOCKED, false},
        UrlCase{"https://167772161/", BLOCKED, false},   // 10.0.0.1 as one number
        UrlCase{"https://0xa.0.0.1/", BLOCKED, false},   // hex
        UrlCase{"https://012.0.0.1/", BLOCKED, false},   // octal
        UrlCase{"https://10.1/", BLOCKED, false},        // short form: 10.0.0.1
        UrlCase{"https://0xA9FEA9FE/", BLOCKED, false},  // 169.254.169.254
        UrlCase{"https://0/", BLOCKED, false},           // 0.0.0.0
        // Let through.
        UrlCase{"https://100.64.0.1/", "https://100.64.0.1/", true},
        UrlCase{"https://0.1.2.3/", "https://0.1.2.3/", true},
        UrlCase{"https://[fd00::1]/", "https://[fd00::1]/", true},  // a name here; checked when resolved
        UrlCase{"https://[0:0::1]:443/", "https://[::1]/", true},
        UrlCase{"https://[::ffff:10.0.0.1]/", "https://[::ffff:a00:1]/", true},
        UrlCase{"HTTPS://Example.COM/A?b#C", "https://example.com/A?b#C", true},
        UrlCase{"https://example.com:443", "https://example.com/", true},
        UrlCase{"https://example.com./", "https://example.com./", true},
        UrlCase{"https://münchen.de/", "https://xn--mnchen-3ya.de/", true},
        UrlCase{"https://例子.测试/", "https://xn--fsqu00a.xn--0zwm56d/", true},
        UrlCase{"https://:@example.com/", "https://example.com/", true},
        UrlCase{"  https://example.com/a b  ", "https://example.com/a%20b", true},
        UrlCase{"https:example.com", "https://example.com/", true},
        UrlCase{"https://example.com/a/../b", "https://example.com/b", true},
        // Credentials, checked before the scheme.
        UrlCase{"ftp://user@example.com/", CREDENTIALS, false},
        UrlCase{"https://user:pw@example.com/", CREDENTIALS, false},
        UrlCase{"https://:pw@example.com/", CREDENTIALS, false},
        // No host.
        UrlCase{"data:text/plain,x", NO_HOST, false}, UrlCase{"mailto:someone@example.com", NO_HOST, false},
        // Not a URL, or a host no browser reads as a name.
        UrlCase{"", INVALID, false}, UrlCase{"example.com/path", INVALID, false}, UrlCase{"https://", INVALID, false},
        UrlCase{"https://exa mple.com/", INVALID, false}, UrlCase{"https://example.com:99999/", INVALID, false},
        UrlCase{"https://10.0.0.1./", INVALID, false}, UrlCase{"https://1.2.3.256/", INVALID, false},
        UrlCase{"https://1.2.3.4.5/", INVALID, false}, UrlCase{"https://foo.123/", INVALID, false},
        UrlCase{"https://foo.0x1/", INVALID, false}, UrlCase{"https://[fe80::1%25eth0]/", INVALID, false},
        UrlCase{"https://[::1/", INVALID, false},
        // The host is percent-decoded once, as a browser does.
        UrlCase{"https://ex%61mple.com/", "https://example.com/", true},
        UrlCase{"https://%31%30.0.0.1/", BLOCKED, false}, UrlCase{"https://%2531%2530.0.0.1/", INVALID, false},
        UrlCase{"https://%25/", INVALID, false},
        // A character the name mapping turns into one no host may hold (U+037E is ";", U+FF01
        // a full-width "!"), and the same characters written as they are.
        UrlCase{"https://10.0.0.1\u037E/", INVALID, false}, UrlCase{"https://a\uFF01b.example/", INVALID, false},
        UrlCase{"https://a;b.example/", INVALID, false},
        UrlCase{"https://a_b~c.example/", "https://a_b~c.example/", true},
        // Control characters inside the address: no part of it is cut off unseen.
        UrlCase{"https://example.com\x01@10.0.0.1/", INVALID, false},
        UrlCase{"https://example.com/a\x1f"
                "b",
                INVALID, false},
        UrlCase{"https://exam\x7fple.com/", INVALID, false}));

TEST(ValidateRemoteUrl, ANulInsideTheAddressIsRefusedNotCutOff) {
    for (const std::string& text :
         {std::string("https://example.com\0@10.0.0.1/", 30), std::string("https://example.com/\0x", 22),
          std::string("http://127.0.0.1\0.evil/", 24)}) {
        // Checks the test data itself: a text that had lost its NUL would no longer exercise this
        // rule.
        ASSERT_EQ(text.find('\0') == std::string::npos, false);
        auto url = validate_remote_url(text);
        ASSERT_FALSE(url.has_value()) << url->href();
        EXPECT_EQ(url.error(), INVALID);
    }
}

// The exception for plain http covers "localhost" and 127.x.x.x only; the IPv6 loopback address
// does not share it, although is_blocked_ip lets ::1 through.
TEST(ValidateRemoteUrl, PlainHttpToIpv6LoopbackIsRefusedWithTheHttpsMessage) {
    EXPECT_EQ(validate_remote_url("http://[::1]/").error(), HTTPS_ONLY);
}

// Passing false as the second argument withdraws the loopback exception. The refusal is then the
// blocked-address text, even for plain http links, and https does not help either. Ordinary https
// hosts are unaffected.
TEST(ValidateRemoteUrl, LinksOfRemoteServicesMayNotNameTheLoopbackHost) {
    EXPECT_EQ(validate_remote_url("http://127.0.0.1:8080/p.png", false).error(), BLOCKED);
    EXPECT_EQ(validate_remote_url("http://localhost/p.png", false).error(), BLOCKED);
    EXPECT_EQ(validate_remote_url("https://127.0.0.1/p.png", false).error(), BLOCKED);
    EXPECT_TRUE(validate_remote_url("https://img.example.com/p.png", false).has_value());
}

TEST(IsLoopbackHost, OnlyLocalhostAnd127Count) {
    EXPECT_TRUE(is_loopback_host("localhost"));
    EXPECT_TRUE(is_loopback_host("LocalHost"));
    EXPECT_TRUE(is_loopback_host("127.255.0.1"));
    EXPECT_FALSE(is_loopback_host("[::1]"));
    EXPECT_FALSE(is_loopback_host("localhost."));
    EXPECT_FALSE(is_loopback_host("128.0.0.1"));
    EXPECT_FALSE(is_loopback_host("localhost.example.com"));
}

struct BlockCase {
    const char* ip;
    bool blocked;
};

class IsBlockedIp : public ::testing::TestWithParam<BlockCase> {};

TEST_P(IsBlockedIp, FollowsTheTable) {
    auto ip = parse_ip(GetParam().ip);
    // A mistyped address in the table stops here, before the empty result is dereferenced.
    ASSERT_TRUE(ip.has_value()) << GetParam().ip;
    EXPECT_EQ(is_blocked_ip(*ip), GetParam().blocked) << GetParam().ip;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, IsBlockedIp,
    ::testing::Values(
        BlockCase{"0.0.0.0", true}, BlockCase{"0.0.0.1", false}, BlockCase{"0.255.255.255", false},
        BlockCase{"9.255.255.255", false}, BlockCase{"10.0.0.0", true}, BlockCase{"10.255.255.255", true},
        BlockCase{"11.0.0.0", false}, BlockCase{"100.64.0.0", false}, BlockCase{"100.127.255.255", false},
        BlockCase{"127.0.0.1", false}, BlockCase{"127.255.255.255", false}, BlockCase{"169.253.255.255", false},
        BlockCase{"169.254.0.0", true}, BlockCase{"169.254.255.255", true}, BlockCase{"169.255.0.0", false},
        BlockCase{"172.15.255.255", false}, BlockCase{"172.16.0.0", true}, BlockCase{"172.31.255.255", true},
        BlockCase{"172.32.0.0", false}, BlockCase{"192.167.255.255", false}, BlockCase{"192.168.0.1", true},
        BlockCase{"192.168.255.255", true}, BlockCase{"192.169.0.1", false}, BlockCase{"223.255.255.255", false},
        BlockCase{"224.0.0.0", true}, BlockCase{"239.255.255.255", true}, BlockCase{"240.0.0.1", false},
        BlockCase{"255.255.255.254", false}, BlockCase{"255.255.255.255", true}, BlockCase{"8.8.8.8", false},
        // IPv6.
        BlockCase{"::", true}, BlockCase{"::1", false}, BlockCase{"::2", false}, BlockCase{"fe80::1", true},
        BlockCase{"febf::1", true}, BlockCase{"fec0::1", false}, BlockCase{"fc00::1", true}, BlockCase{"fdff::1", true},
        BlockCase{"fbff::1", false}, BlockCase{"fe00::1", false}, BlockCase{"ff02::1", true}, BlockCase{"ff00::", true},
        BlockCase{"2001:db8::1", false},
        // IPv6 forms that carry an IPv4 address are judged by that address.
        BlockCase{"::ffff:10.0.0.1", true}, BlockCase{"::ffff:169.254.169.254", true},
        BlockCase{"::ffff:8.8.8.8", false}, BlockCase{"::ffff:127.0.0.1", false}, BlockCase{"::ffff:0.0.0.0", true},
        BlockCase{"64:ff9b::192.168.1.1", true}, BlockCase{"64:ff9b::8.8.8.8", false}, BlockCase{"2002:a00:1::", true},
        BlockCase{"2002:c0a8:101::1", true}, BlockCase{"2002:808:808::1", false}, BlockCase{"2003:a00:1::", false},
        // The deprecated IPv4-compatible form ::a.b.c.d too (:: and ::1 keep their own meaning).
        BlockCase{"::10.0.0.1", true}, BlockCase{"::192.168.0.1", true}, BlockCase{"::169.254.169.254", true},
        BlockCase{"::224.0.0.1", true}, BlockCase{"::8.8.8.8", false}, BlockCase{"::127.0.0.2", false},
        BlockCase{"::0.0.0.2", false}, BlockCase{"::1:10.0.0.1", false}));

TEST(ParseHostIp, BracketsMakeIpv6AndDottedDecimalMakesIpv4) {
    EXPECT_TRUE(parse_host_ip("[::1]").has_value());
    EXPECT_FALSE(parse_host_ip("::1").has_value());
    EXPECT_TRUE(parse_host_ip("10.0.0.1").has_value());
    EXPECT_FALSE(parse_host_ip("[10.0.0.1]").has_value());
    EXPECT_FALSE(parse_host_ip("010.0.0.1").has_value());
    EXPECT_FALSE(parse_host_ip("example.com").has_value());
}

// A parser that works on C strings would stop at the NUL and accept "::1". Even a lone NUL at the
// very end must make the text invalid, and the explicit lengths keep it in the string.
TEST(ParseIp, TextPastANulIsNotCutOff) {
    for (const std::string& text :
         {std::string("::1\0garbage", 11), std::string("[::1\0]", 6), std::string("::1\0", 4)}) {
        EXPECT_FALSE(parse_ip(text).has_value());
        EXPECT_FALSE(parse_host_ip(text).has_value());
    }
    EXPECT_FALSE(parse_ip(std::string("10.0.0.1\0", 9)).has_value());
}

TEST(FormatIp, CompressesTheLongestZeroRun) {
    // The two zero runs are equally long, so the first one is shortened.
    EXPECT_EQ(format_ip(*parse_ip("2001:db8:0:0:1:0:0:1")), "2001:db8::1:0:0:1");
    EXPECT_EQ(format_ip(*parse_ip("0:0:0:0:0:0:0:0")), "::");
    EXPECT_EQ(format_ip(*parse_ip("1:0:0:0:0:0:0:0")), "1::");
    // A single zero group is written out; "::" replaces only runs of two or more.
    EXPECT_EQ(format_ip(*parse_ip("1:0:1:0:1:0:1:0")), "1:0:1:0:1:0:1:0");
    EXPECT_EQ(format_ip(*parse_ip("FE80::ABCD")), "fe80::abcd");
}

// expected is the full href of the joined address, so a case also shows what happens to the port,
// query and fragment.
struct JoinCase {
    const char* base;
    const char* path;
    const char* expected;
};

class AppendUrlPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(AppendUrlPath, JoinsOntoThePathWithOneSlash) {
    auto base = validate_remote_url(GetParam().base);
    ASSERT_TRUE(base.has_value()) << base.error();
    auto joined = append_url_path(*base, GetParam().path);
    ASSERT_TRUE(joined.has_value()) << joined.error();
    EXPECT_EQ(joined->href(), GetParam().expected);
}

// Slashes at the end of the base path and at the start of the added path collapse into one:
// "/v1///" and "//images/edits" give "/v1/images/edits". The join has to work on the path and not
// on the whole text, since appending to "/v1?key=abc" would put the new segments inside the query.
INSTANTIATE_TEST_SUITE_P(Joins, AppendUrlPath,
                         ::testing::Values(JoinCase{"https://api.example.com/base/", "images/generations",
                                                    "https://api.example.com/base/images/generations"},
                                           JoinCase{"https://api.example.com", "/x", "https://api.example.com/x"},
                                           JoinCase{"https://api.example.com/v1///", "//images/edits",
                                                    "https://api.example.com/v1/images/edits"},
                                           JoinCase{"https://pay.example.com", "api/payments/orders/A-1_b",
                                                    "https://pay.example.com/api/payments/orders/A-1_b"},
                                           // The query (and fragment) stay after the joined path.
                                           JoinCase{"https://api.example.com/v1?key=abc", "images/generations",
                                                    "https://api.example.com/v1/images/generations?key=abc"},
                                           JoinCase{"https://api.example.com/v1/?a=1#top", "images/edits",
                                                    "https://api.example.com/v1/images/edits?a=1#top"},
                                           JoinCase{"http://127.0.0.1:8080/", "images/generations",
                                                    "http://127.0.0.1:8080/images/generations"}));

}  // namespace
}  // namespace quorvel::relay
