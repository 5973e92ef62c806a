// Name resolution, the check of every answer and the pinning of the client.
#include <gtest/gtest.h>

#include "relay/remote_target.hpp"
#include "relay/resolve.hpp"
#include "relay/test_support.hpp"
#include "relay/url_rules.hpp"

namespace quorvel::relay {
namespace {

using testing::table_resolver;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A refused URL is
// reported and the test goes on with an empty RemoteUrl.
RemoteUrl url_of(const char* text) {
    auto url = validate_remote_url(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url.value_or(RemoteUrl{});
}

// Records what it was asked and answers from a fixed list.
struct ScriptedResolver {
    // Grows by one entry per lookup, in call order; an empty list proves that no lookup took
    // place.
    std::vector<std::pair<std::string, std::uint16_t>> asked;
    // Stays in force until a test replaces it. Left unset, it is a successful answer with no
    // addresses.
    std::expected<std::vector<SocketAddr>, std::string> answer;
    // The returned function holds a pointer to this object, so the object must outlive it and must
    // not be moved meanwhile.
    Resolver fn() {
        return [this](const std::string& host, std::uint16_t port) {
            asked.emplace_back(host, port);
            return answer;
        };
    }
};

// The text must be a valid IP literal, since the parse result is dereferenced unchecked.
SocketAddr sa(const char* ip, std::uint16_t port) { return SocketAddr{*parse_ip(ip), port}; }

TEST(ResolveValidatedAddrs, SortsIpv4FirstAndDropsDuplicates) {
    ScriptedResolver r;
    r.answer =
        std::vector<SocketAddr>{sa("::1", 443), sa("127.0.0.2", 443), sa("127.0.0.1", 443), sa("127.0.0.2", 443)};
    auto addrs = resolve_validated_addrs(url_of("https://api.test/"), r.fn());
    ASSERT_TRUE(addrs.has_value()) << addrs.error();
    EXPECT_EQ(*addrs, (std::vector<SocketAddr>{sa("127.0.0.1", 443), sa("127.0.0.2", 443), sa("::1", 443)}));
}

TEST(ResolveValidatedAddrs, UsesTheSchemesDefaultPortOrTheExplicitOne) {
    ScriptedResolver r;
    // The port in the answer plays no part here; the test looks only at the ports the resolver was
    // asked for, and the results are thrown away.
    r.answer = std::vector<SocketAddr>{sa("8.8.8.8", 0)};
    (void)resolve_validated_addrs(url_of("https://api.test/"), r.fn());
    (void)resolve_validated_addrs(url_of("http://localhost/"), r.fn());
    (void)resolve_validated_addrs(url_of("https://api.test:8443/"), r.fn());
    // Stops the test if a lookup is missing, since the lines below index into the list.
    ASSERT_EQ(r.asked.size(), 3u);
    EXPECT_EQ(r.asked[0], std::make_pair(std::string("api.test"), std::uint16_t(443)));
    EXPECT_EQ(r.asked[1], std::make_pair(std::string("localhost"), std::uint16_t(80)));
    EXPECT_EQ(r.asked[2], std::make_pair(std::string("api.test"), std::uint16_t(8443)));
}

TEST(ResolveValidatedAddrs, OneBlockedAddressRefusesTheWholeAnswer) {
    ScriptedResolver r;
    // The private address is not filtered out to leave the public one: a single bad entry fails
    // the lookup, whatever its place in the list.
    r.answer = std::vector<SocketAddr>{sa("8.8.8.8", 443), sa("10.0.0.1", 443)};
    EXPECT_EQ(resolve_validated_addrs(url_of("https://api.test/"), r.fn()).error(), RESOLVE_BLOCKED);
    // An IPv4 address wrapped in IPv6 form must be judged by the link-local address inside it.
    r.answer = std::vector<SocketAddr>{sa("8.8.8.8", 443), sa("::ffff:169.254.169.254", 443)};
    EXPECT_EQ(resolve_validated_addrs(url_of("https://api.test/"), r.fn()).error(), RESOLVE_BLOCKED);
}

TEST(ResolveValidatedAddrs, ReportsResolverFailuresAndEmptyAnswers) {
    ScriptedResolver r;
    r.answer = std::unexpected(std::string("Name or service not known"));
    EXPECT_EQ(resolve_validated_addrs(url_of("https://api.test/"), r.fn()).error(),
              "域名解析失败: Name or service not known");
    // A lookup that succeeds but names no address is an error with its own message, distinct from
    // a failed lookup.
    r.answer = std::vector<SocketAddr>{};
    EXPECT_EQ(resolve_validated_addrs(url_of("https://api.test/"), r.fn()).error(), RESOLVE_EMPTY);
}

TEST(ResolveValidatedAddrs, Ipv4LiteralsAreNotResolved) {
    ScriptedResolver r;
    auto addrs = resolve_validated_addrs(url_of("https://8.8.8.8/"), r.fn());
    ASSERT_TRUE(addrs.has_value());
    // For an IPv4 literal the empty list means success with nothing to pin. Callers must not
    // confuse it with RESOLVE_EMPTY, which is what this resolver's unset answer would have led to
    // if asked.
    EXPECT_TRUE(addrs->empty());
    EXPECT_TRUE(r.asked.empty());
}

TEST(ResolveValidatedAddrs, Ipv6LiteralsAreCheckedAsTheyStand) {
    ScriptedResolver r;
    // fd00::1 is a unique local address, the IPv6 counterpart of a private one.
    EXPECT_EQ(resolve_validated_addrs(url_of("https://[fd00::1]/"), r.fn()).error(), RESOLVE_BLOCKED);
    EXPECT_EQ(resolve_validated_addrs(url_of("https://[::ffff:10.0.0.1]/"), r.fn()).error(), RESOLVE_BLOCKED);
    // 64:ff9b::/96 is the NAT64 prefix, whose last 32 bits are an IPv4 address: a9 is 169 and fe
    // is 254, so this one leads to 169.254.169.254.
    EXPECT_EQ(resolve_validated_addrs(url_of("https://[64:ff9b::a9fe:a9fe]/"), r.fn()).error(), RESOLVE_BLOCKED);
    auto ok = resolve_validated_addrs(url_of("https://[2001:db8::1]:8443/"), r.fn());
    ASSERT_TRUE(ok.has_value());
    // An IPv6 literal, unlike an IPv4 one, comes back as an address with the URL's port, still
    // without a lookup.
    EXPECT_EQ(*ok, std::vector<SocketAddr>{sa("2001:db8::1", 8443)});
    EXPECT_TRUE(r.asked.empty());
}

TEST(ResolveValidatedAddrs, LoopbackCanBeRefusedForLinksOfRemoteServices) {
    ScriptedResolver r;
    r.answer = std::vector<SocketAddr>{sa("127.0.0.1", 443)};
    // Loopback passes by default; the extra false argument in the next call turns the same answer
    // into a refusal. The rule must also hold for the mapped form and for a literal.
    EXPECT_TRUE(resolve_validated_addrs(url_of("https://img.test/"), r.fn()).has_value());
    EXPECT_EQ(resolve_validated_addrs(url_of("https://img.test/"), r.fn(), false).error(), RESOLVE_BLOCKED);
    r.answer = std::vector<SocketAddr>{sa("::ffff:127.0.0.1", 443)};
    EXPECT_EQ(resolve_validated_addrs(url_of("https://img.test/"), r.fn(), false).error(), RESOLVE_BLOCKED);
    EXPECT_EQ(resolve_validated_addrs(url_of("https://[::1]/"), r.fn(), false).error(), RESOLVE_BLOCKED);
}

TEST(PinDns, PinsANameToEveryCheckedAddressWithTheRequestPort) {
    ScriptedResolver r;
    r.answer = std::vector<SocketAddr>{sa("127.0.0.1", 443), sa("127.0.0.1", 443)};
    auto pinned = pin_dns(ClientSettings{}, url_of("https://api.test/v1"), r.fn());
    ASSERT_TRUE(pinned.has_value()) << pinned.error();
    ASSERT_TRUE(pinned->pinned.has_value());
    EXPECT_EQ(pinned->pinned->host, "api.test");
    EXPECT_EQ(pinned->pinned->port, 443);
    EXPECT_EQ(pinned->pinned->addrs, std::vector<SocketAddr>{sa("127.0.0.1", 443)});
    // The pinned list carries ports, while the allowed list holds bare addresses. The repeated
    // answer is already reduced to one in both.
    EXPECT_EQ(pinned->allowed, std::vector<IpAddr>{*parse_ip("127.0.0.1")});
}

TEST(PinDns, LeavesAnIpv4LiteralUnpinnedButGatesTheSocketToIt) {
    ScriptedResolver r;
    ClientSettings in;
    in.request_timeout = Millis{1234};
    auto pinned = pin_dns(in, url_of("https://8.8.8.8/"), r.fn());
    ASSERT_TRUE(pinned.has_value());
    // There is no name to pin, so the limit lies in the allowed list alone, which must hold the
    // literal itself. The caller's timeout has to survive the copy.
    EXPECT_FALSE(pinned->pinned.has_value());
    EXPECT_EQ(pinned->request_timeout, Millis{1234});
    EXPECT_EQ(pinned->allowed, std::vector<IpAddr>{*parse_ip("8.8.8.8")});
}

TEST(PinDns, PassesOnTheResolutionError) {
    ScriptedResolver r;
    r.answer = std::vector<SocketAddr>{sa("8.8.8.8", 443), sa("192.168.0.1", 443)};
    EXPECT_EQ(pin_dns(ClientSettings{}, url_of("https://api.test/"), r.fn()).error(), RESOLVE_BLOCKED);
    // The resolver still holds the blocked answer from above, yet the error is about the host: a
    // URL without one is refused before any address is judged.
    EXPECT_EQ(pin_dns(ClientSettings{}, RemoteUrl{}, r.fn()).error(), URL_NO_HOST);
}

TEST(ReachRemote, ChecksPinsAndKeepsTheCommandsLimitsOverTheSharedSettings) {
    RelayConfig config = testing::test_config({{"api.test", {"127.0.0.1"}}});
    // The body limit is set on the shared configuration and the timeout and agent on the command's
    // limits, so the checks below can tell which side each value came from.
    config.max_body_bytes = 4321;
    ClientSettings limits;
    limits.request_timeout = Millis{1234};
    limits.user_agent = "agent";
    auto target = reach_remote("https://api.test/v1?q", limits, config);
    ASSERT_TRUE(target.has_value()) << target.error();
    EXPECT_EQ(target->url.href(), "https://api.test/v1?q");
    EXPECT_EQ(target->client.request_timeout, Millis{1234});
    EXPECT_EQ(target->client.user_agent, "agent");
    EXPECT_EQ(target->client.max_body_bytes, 4321u);
    EXPECT_TRUE(target->client.guard);
    ASSERT_TRUE(target->client.pinned.has_value());
    EXPECT_EQ(target->client.pinned->addrs, std::vector<SocketAddr>{sa("127.0.0.1", 443)});

    // The address rules first, then the resolution; loopback only where it is allowed.
    EXPECT_EQ(reach_remote("http://api.test/", limits, config).error(), URL_HTTPS_ONLY);
    // Only the prefix is compared, because the rest of the message is the resolver's own text.
    EXPECT_EQ(reach_remote("https://nowhere.test/", limits, config).error().substr(0, RESOLVE_FAILED_PREFIX.size()),
              RESOLVE_FAILED_PREFIX);
    // Plain HTTP is accepted for localhost. With loopback refused, the same address fails with a
    // URL error and not RESOLVE_BLOCKED, so it is the URL rule that stops it.
    EXPECT_TRUE(reach_remote("http://localhost:8/", limits, config).has_value());
    EXPECT_EQ(reach_remote("http://localhost:8/", limits, config, false).error(), URL_BLOCKED_LITERAL);
}

TEST(TableResolver, KnowsOnlyItsNames) {
    auto resolve = table_resolver({{"api.test", {"127.0.0.1"}}});
    EXPECT_TRUE(resolve("api.test", 443).has_value());
    // localhost resolves although the table does not list it; tests that use it need no entry of
    // their own.
    EXPECT_TRUE(resolve("localhost", 80).has_value());
    EXPECT_FALSE(resolve("example.com", 443).has_value());
}

}  // namespace
}  // namespace quorvel::relay
