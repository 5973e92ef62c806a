// image_generate: body forms, the bearer rule, resends after 503/429 and the overall limit.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "relay/commands.hpp"
#include "relay/image_family.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace quorvel::relay {
namespace {

using testing::make_call;
using testing::MockServer;
using testing::Script;
using Json = nlohmann::json;

// The text is 38 bytes long. Replies written out by hand below declare Content-Length: 38, so that
// number must change along with this text.
constexpr const char* PICTURE = R"({"data":[{"b64_json":"iVBORw0KGgo="}]})";
// The 120 seconds are fixed wording, not worked out from the configuration: the tests expect this
// same text under a limit of well under a second.
constexpr const char* OVERALL = "AI 配图超过 120 秒，已停止等待；请稍后重试或切换图像模型";

// Runs the command to its end on the calling thread and hands back its log. The reply count is
// checked here, so every test also proves that the command answers exactly once, whether it
// succeeds or fails.
std::shared_ptr<testing::CallLog> generate(Json args, const RelayConfig& config = testing::test_config()) {
    auto t = make_call("image_generate", std::move(args));
    run_image_generate(t.call, config);
    EXPECT_EQ(t.log->replies(), 1u);
    return t.log;
}

// The attempt limit well inside the overall one, as in production (110 s of 120 s), with room
// for a slow machine.
RelayConfig with_roomy_overall_limit() {
    RelayConfig config = testing::test_config();
    // For tests in which the attempt's own limit must strike first; under the plain test
    // configuration the overall limit could win on a slow machine and give the other text.
    config.image_overall_limit = Millis{2500};
    return config;
}

// Entries in extra replace defaults of the same name or add new ones, but cannot take one away.
// Tests of missing arguments therefore build their objects by hand.
Json args_for(const MockServer& server, Json extra = Json::object()) {
    Json a = {{"baseUrl", server.url("/v1/")}, {"apiKey", "sk-img"}, {"model", "img-1"}, {"prompt", "一只猫"}};
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
}

TEST(ImageGenerate, SendsTheStandardForm) {
    MockServer server;
    server.push(Script::reply(200, PICTURE));
    auto log = generate(args_for(server));
    EXPECT_EQ(log->value(), "data:image/png;base64,iVBORw0KGgo=");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto req = server.requests()[0];
    // nlohmann::json keeps object keys sorted, hence the alphabetical order. The prompt travels as
    // raw UTF-8, and the expected Content-Length below counts bytes: the three characters of the
    // prompt make nine.
    const std::string body = R"({"model":"img-1","prompt":"一只猫","response_format":"b64_json","size":"1024x1024"})";
    // Comparing the whole head pins the order and letter case of the headers as well as their
    // values. It also shows that the slash ending the base address is not doubled in the path.
    EXPECT_EQ(req.raw_head,
              "POST /v1/images/generations HTTP/1.1\r\n"
              "Host: " +
                  server.authority() +
                  "\r\n"
                  "Accept: */*\r\n"
                  "content-type: application/json\r\n"
                  "authorization: Bearer sk-img\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n");
    EXPECT_EQ(req.body, body);
}

TEST(ImageGenerate, ChoosesTheFormByTheModelFamily) {
    struct Case {
        std::string model;
        bool virel;
    };
    // The family is the prefix "virel-image-" in any letter case. The bare prefix counts, a
    // missing final hyphen does not, and a leading space is not trimmed away.
    for (const auto& c : std::vector<Case>{{"virel-image-2", true},
                                           {"Virel-Image-2", true},
                                           {"VIREL-IMAGE-x", true},
                                           {"virel-image-", true},
                                           {" virel-image-2", false},
                                           {"virel-image", false},
                                           {"virel", false},
                                           {"gpt-image-1", false}}) {
        EXPECT_EQ(is_virel_model(c.model), c.virel) << c.model;
        MockServer server;
        server.push(Script::reply(200, PICTURE));
        // The empty prompt is deliberate: it has to be sent as it stands, not refused as missing.
        generate(args_for(server, {{"model", c.model}, {"prompt", ""}}));
        // The model name must reach the server with its own case and spaces; matching the family
        // must not normalise what is sent.
        const std::string model = Json(c.model).dump();
        const std::string expected =
            c.virel ? R"({"model":)" + model + R"(,"prompt":"","ratio":"3:4","return_base64":true,"size":"1K"})"
                    : R"({"model":)" + model + R"(,"prompt":"","response_format":"b64_json","size":"1024x1024"})";
        EXPECT_EQ(server.requests().at(0).body, expected);
    }
}

TEST(ImageGenerate, SendsTheKeyOnlyWhenItIsNotBlank) {
    // The third key is U+3000, the ideographic space, so blank means Unicode white space and not
    // just ASCII. A key that is not blank goes out untrimmed: " k " after "Bearer " gives two
    // spaces in front and one behind.
    for (const auto& [key, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"", std::nullopt}, {"   ", std::nullopt}, {"\xE3\x80\x80", std::nullopt}, {" k ", "Bearer  k "}}) {
        MockServer server;
        server.push(Script::reply(200, PICTURE));
        generate(args_for(server, {{"apiKey", key}}));
        EXPECT_EQ(server.requests().at(0).header("authorization"), expected) << key;
    }
}

TEST(ImageGenerate, AKeyThatCannotBeAHeaderFailsWithoutSending) {
    MockServer server;
    EXPECT_EQ(generate(args_for(server, {{"apiKey", "sk\nx"}}))->rejection(),
              "请求失败: builder error -> failed to parse header value");
    // Counting connections, not requests, shows that the key is refused before a socket is even
    // opened.
    EXPECT_EQ(server.connections(), 0u);
}

TEST(ImageGenerate, ArgumentAndAddressFailures) {
    EXPECT_TRUE(generate({{"baseUrl", "https://a.test"}, {"apiKey", ""}, {"model", "m"}})
                    ->rejection()
                    .starts_with("invalid args `prompt` for command `image_generate`"));
    // A null key is an argument error, while an empty one is accepted and merely leaves the header
    // out.
    EXPECT_TRUE(generate({{"baseUrl", "https://a.test"}, {"apiKey", nullptr}, {"model", "m"}, {"prompt", ""}})
                    ->rejection()
                    .starts_with("invalid args `apiKey` for command `image_generate`"));
    EXPECT_EQ(
        generate({{"baseUrl", "http://api.example.com"}, {"apiKey", ""}, {"model", "m"}, {"prompt", ""}})->rejection(),
        "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址");
    // The address is HTTPS, so it passes the scheme rule and gets as far as the look-up, which the
    // test configuration answers with a link-local address.
    EXPECT_EQ(generate({{"baseUrl", "https://img.test/v1"}, {"apiKey", ""}, {"model", "m"}, {"prompt", ""}},
                       testing::test_config({{"img.test", {"fe80::1"}}}))
                  ->rejection(),
              "域名解析到内网或保留 IP 地址，已拒绝");
}

TEST(ImageGenerate, ResendsAfter503Or429WithPauses) {
    MockServer server;
    server.push(Script::reply(503, "busy"));
    server.push(Script::reply(200, PICTURE));
    const auto start = Clock::now();
    EXPECT_EQ(generate(args_for(server))->value(), "data:image/png;base64,iVBORw0KGgo=");
    // The first pause is 40 ms. Only a lower bound is checked, because a loaded machine may take
    // longer.
    EXPECT_GE(Clock::now() - start, Millis{40});
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
}

TEST(ImageGenerate, TheThirdBusyReplyGoesToTheReader) {
    MockServer server;
    server.push(Script::reply(429, "slow down"));
    server.push(Script::reply(429, "slow down"));
    server.push(Script::reply(429, "still slow"));
    const auto start = Clock::now();
    // Only the last body differs, so "still slow" proves that the text comes from the third reply
    // and not from an earlier one.
    EXPECT_EQ(generate(args_for(server))->rejection(), "图像生成模型 HTTP 429 Too Many Requests: still slow");
    EXPECT_GE(Clock::now() - start, Millis{120});  // 40 ms + 80 ms of pauses
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(ImageGenerate, OtherFailuresAreNotResent) {
    {
        MockServer server;
        server.push(Script::reply(500, "boom"));
        EXPECT_EQ(generate(args_for(server))->rejection(), "图像生成模型 HTTP 500 Internal Server Error: boom");
        EXPECT_EQ(server.requests().size(), 1u);
    }
    {
        // The inner scope ends the server but keeps its address, which leaves a port where nobody
        // listens. Only the start of the error is compared, since the cause after the arrow
        // depends on the system.
        std::string base;
        {
            MockServer gone;
            base = gone.url("/v1");
        }
        const std::string error =
            generate({{"baseUrl", base}, {"apiKey", ""}, {"model", "m"}, {"prompt", "p"}})->rejection();
        EXPECT_TRUE(error.starts_with("连接失败: error sending request for url (" + base + "/images/generations) -> "))
            << error;
    }
}

TEST(ImageGenerate, AHangingAttemptEndsWithTheClientsTimeOut) {
    MockServer server;
    // The server takes the request and stays silent for longer than either limit. The attempt
    // limit strikes first and yields the time-out text instead of the overall one, and a time-out
    // is not followed by a resend.
    server.push(Script().pause(Millis{5000}));
    const std::string error = generate(args_for(server), with_roomy_overall_limit())->rejection();
    EXPECT_TRUE(
        error.starts_with("请求超时: error sending request for url (" + server.url("/v1/images/generations") + ")"))
        << error;
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ImageGenerate, TheOverallLimitCoversResendsAndPauses) {
    {
        // 503 late, then a second attempt that would finish after the limit.
        MockServer server;
        // 400 ms, a 40 ms pause and 450 ms add up to 890 ms, past the 700 ms limit of the test
        // configuration, so the second attempt is cut off about 260 ms after it starts.
        server.push(Script()
                        .pause(Millis{400})
                        .send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        server.push(
            Script()
                .pause(Millis{450})
                .send("HTTP/1.1 200 OK\r\nContent-Length: 38\r\nConnection: close\r\n\r\n" + std::string(PICTURE)));
        EXPECT_EQ(generate(args_for(server))->rejection(), OVERALL);
    }
    {
        // A pause that would end past the limit (503 at 300 ms, 503 at about 670 ms, 80 ms pause).
        MockServer server;
        server.push(Script()
                        .pause(Millis{300})
                        .send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        server.push(Script()
                        .pause(Millis{330})
                        .send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        // This picture is queued but must not be asked for: 300 + 40 + 330 + 80 ms is 750 ms, past
        // the limit. The request count of two below proves that no third attempt was made.
        server.push(Script::reply(200, PICTURE));
        EXPECT_EQ(generate(args_for(server))->rejection(), OVERALL);
        EXPECT_EQ(server.requests().size(), 2u);
    }
    {
        // A resent attempt whose reply body is still arriving at the limit.
        MockServer server;
        server.push(Script()
                        .pause(Millis{300})
                        .send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        // The head arrives at about 340 ms and promises 38 bytes, of which 8 come at once. The
        // limit then falls inside the body read, and the overall text must win over the one for an
        // unreadable body.
        server.push(
            Script::head(200, 38).send("{\"data\":").pause(Millis{2000}).send("[{\"b64_json\":\"iVBORw0KGgo=\"}]}"));
        EXPECT_EQ(generate(args_for(server))->rejection(), OVERALL);
    }
    {
        // A single attempt is bounded by its own limit first: its stalled body is a read failure.
        MockServer server;
        // The head has already arrived, so the attempt limit shows up as a body failure, without
        // the time-out prefix that a missing head gives.
        server.push(Script::head(200, 38).send("{\"data\":").pause(Millis{3000}));
        EXPECT_EQ(generate(args_for(server), with_roomy_overall_limit())->rejection(), "error decoding response body");
    }
}

TEST(ImageGenerate, ALinkedPictureIsDownloadedWithinTheLimit) {
    MockServer images;
    images.push(Script::reply(200, "PNGDATA", {{"Content-Type", "image/png"}}));
    MockServer server;
    server.push(Script::reply(200, R"({"data":[{"url":")" + images.url("/a.png") + "\"}]}"));
    EXPECT_EQ(generate(args_for(server))->value(), "data:image/png;base64,UE5HREFUQQ==");
    // The key belongs to the model's server and must not follow the link to another host.
    EXPECT_EQ(images.requests().at(0).count("authorization"), 0u);

    MockServer slow_images;
    slow_images.push(Script().pause(Millis{5000}));
    MockServer server2;
    server2.push(Script::reply(200, R"({"data":[{"url":")" + slow_images.url("/a.png") + "\"}]}"));
    // The model's reply comes at once and only the download hangs, so the limit has to cover the
    // picture's fetch as well as the request.
    EXPECT_EQ(generate(args_for(server2))->rejection(), OVERALL);
}

// A server that answers its first connection late with a 503 and then takes no further one:
// its accept queue is kept full, so the next connection attempt hangs in the TCP handshake.
class BusyThenUnreachable {
public:
    explicit BusyThenUnreachable(Millis reply_after) {
        listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // Port 0 lets the system choose a free one. getsockname writes the choice back into addr,
        // which gives the tests their address and the worker the target for its filler
        // connections.
        if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_fd_, 0) != 0 ||
            getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            // Fatal assertions cannot be used in a constructor, so the failure is recorded and the
            // thread is left unstarted; the destructor copes with that.
            ADD_FAILURE() << "cannot listen";
            return;
        }
        port_ = ntohs(addr.sin_port);
        // addr is copied because the local ends with the constructor. The thread also uses the
        // members through this, so the object must stay in place until the join.
        worker_ = std::thread([this, reply_after, addr] {
            // The thread waits here for a client, so a test has to connect once before the
            // destructor's join can finish.
            const int conn = accept(listen_fd_, nullptr, nullptr);
            // Fill the accept queue before answering, so the resend finds no room.
            for (int i = 0; i < 4; ++i) {
                // Non-blocking, because connections that find the queue full would otherwise hang
                // this thread too. Four are opened since Linux still admits a waiting connection
                // with a backlog of 0.
                const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                (void)connect(filler, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
                fillers_.push_back(filler);
            }
            // Gives the filler handshakes time to settle before the client can learn that it
            // should resend.
            std::this_thread::sleep_for(Millis{50});
            char buf[4096];
            (void)recv(conn, buf, sizeof buf, 0);
            std::this_thread::sleep_for(reply_after);
            // "Connection: close" makes the resend open a new connection, which is what has to run
            // into the full queue.
            const std::string reply =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)send(conn, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(conn);
        });
    }
    ~BusyThenUnreachable() {
        // The join comes first: the worker uses the listening socket and appends to fillers_, and
        // no lock guards either.
        if (worker_.joinable()) worker_.join();
        for (int fd : fillers_) close(fd);
        if (listen_fd_ >= 0) close(listen_fd_);
    }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
    std::thread worker_;
};

TEST(ImageGenerate, AConnectTimeOutBeforeTheOverallLimitIsATransportTimeOut) {
    // A 503 at about 300 ms, a 40 ms pause, then a resend that cannot connect: its 100 ms
    // connect limit strikes first, the attempt and overall limits being far away (on a loaded
    // machine the first exchange alone can take longer than the test configuration's 700 ms).
    RelayConfig config = testing::test_config();
    config.image_connect_timeout = Millis{100};
    config.image_attempt_timeout = Millis{60'000};
    config.image_overall_limit = Millis{60'000};
    BusyThenUnreachable server(Millis{300});
    Json args = {{"baseUrl", server.url("/v1/")}, {"apiKey", "k"}, {"model", "img-1"}, {"prompt", "猫"}};
    const std::string error = generate(args, config)->rejection();
    // The prefix is the transport's time-out text, not the overall one, which proves that the
    // connect limit also holds for a resend.
    EXPECT_TRUE(
        error.starts_with("请求超时: error sending request for url (" + server.url("/v1/images/generations") + ")"))
        << error;
}

}  // namespace
}  // namespace quorvel::relay
