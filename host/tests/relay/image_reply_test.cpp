// The image reply reader: inline pictures, linked pictures and every failure text.
#include <gtest/gtest.h>

#include "relay/base64.hpp"
#include "relay/image_reply.hpp"
#include "relay/mock_server.hpp"
#include "relay/test_support.hpp"

namespace quorvel::relay {
namespace {

using testing::MockServer;
using testing::Script;

// The label is woven into the failure texts, so the expected texts below contain it too.
constexpr std::string_view LABEL = "图像模型";

// Builds the outcome of a finished exchange by hand, so the reader can be tested without a server
// for the model's reply. The error stays unset, which means that the body arrived whole.
WholeOutcome reply_of(long status, std::string body, std::optional<std::string> content_type = std::nullopt) {
    WholeOutcome r;
    r.head = ReplyHead{};
    r.head->status = status;
    // Without a type the header is absent altogether, which is not the same as present and empty.
    if (content_type) r.head->headers.push_back(Header{"content-type", *content_type});
    r.body = std::move(body);
    return r;
}

struct Reader {
    // The map answers look-ups for these names: one leads to a private address and the other to
    // loopback, so the address rules can be tested without real DNS.
    RelayConfig config = testing::test_config({{"private.test", {"10.1.2.3"}}, {"img.test", {"127.0.0.1"}}});
    ImageReplyContext context() {
        ImageReplyContext c;
        // The context points into this Reader, so a Reader must outlive the contexts it hands out.
        c.config = &config;
        // Mock servers listen on loopback, so linked pictures could not be fetched from them
        // without this.
        c.allow_loopback_links = true;
        return c;
    }
    std::expected<std::string, ImageReplyFailure> read(const WholeOutcome& r, bool allow_loopback = true) {
        ImageReplyContext c = context();
        c.allow_loopback_links = allow_loopback;
        return parse_image_response(LABEL, r, c);
    }
};

TEST(ImageReply, InlinePicturesComeBackAsPngDataUrlsUnchanged) {
    Reader reader;
    struct Case {
        std::string body;
        std::string result;
    };
    // The inline text is passed on without being decoded or checked: white space stays and an
    // empty string still counts as a picture. It wins over a link, even one that would be refused,
    // and unknown fields are ignored.
    const std::vector<Case> cases = {
        {R"({"data":[{"b64_json":"iVBOR w0\nKGgo"}]})", "data:image/png;base64,iVBOR w0\nKGgo"},
        {R"({"data":[{"b64_json":""}]})", "data:image/png;base64,"},
        {R"({"data":[{"b64_json":"QUJD","url":"http://example.com/x.png"}]})", "data:image/png;base64,QUJD"},
        {R"({"created":1,"data":[{"b64_json":"QQ==","revised_prompt":"p"}]})", "data:image/png;base64,QQ=="},
    };
    for (const auto& c : cases) {
        auto r = reader.read(reply_of(200, c.body));
        ASSERT_TRUE(r.has_value()) << r.error().text;
        EXPECT_EQ(*r, c.result);
    }
}

TEST(ImageReply, FailureTexts) {
    Reader reader;
    std::string long_ascii(600, 'e');
    std::string chinese600, chinese500;
    // Each of these characters takes three bytes. The expected text holds 500 of them, or 1500
    // bytes, so a cut after 500 bytes would fail the test.
    for (int i = 0; i < 600; ++i) chinese600 += "误";
    for (int i = 0; i < 500; ++i) chinese500 += "误";
    struct Case {
        long status;
        std::string body;
        std::string error_start;
    };
    // A failing status decides first, even when the body holds a good picture. An empty list and
    // an entry without picture data have separate texts, and null counts as absent inside an entry
    // but not for data itself. A bad second entry spoils the reply although the first is usable.
    const std::vector<Case> cases = {
        {429, long_ascii, "图像模型 HTTP 429 Too Many Requests: " + long_ascii.substr(0, 500)},
        {500, chinese600, "图像模型 HTTP 500 Internal Server Error: " + chinese500},
        {400, R"({"data":[{"b64_json":"QUJD"}]})", R"(图像模型 HTTP 400 Bad Request: {"data":[{"b64_json":"QUJD"}]})"},
        {200, R"({"data":[]})", "图像模型未返回图片"},
        {200, R"({"data":[{}]})", "图像模型响应不含图片数据"},
        {200, R"({"data":[{"b64_json":null,"url":null}]})", "图像模型响应不含图片数据"},
        {200, R"({"other":1})", "无法解析图像模型响应: "},
        {200, R"({"data":null})", "无法解析图像模型响应: "},
        {200, "", "无法解析图像模型响应: "},
        {200, R"({"data":[{"b64_json":"QUJD"},{"url":5}]})", "无法解析图像模型响应: "},
        {200, R"({"data":[{"url":"http://example.com/p.png"}]})", "远程请求必须使用 HTTPS；HTTP 仅允许本机回环地址"},
        {200, R"({"data":[{"url":""}]})", "请求地址格式无效"},
        {200, R"({"data":[{"url":"https://private.test/p.png"}]})", "域名解析到内网或保留 IP 地址，已拒绝"},
        {200, R"({"data":[{"url":"https://192.168.0.2/p.png"}]})", "不允许访问内网或保留 IP 地址"},
    };
    for (const auto& c : cases) {
        auto r = reader.read(reply_of(c.status, c.body));
        ASSERT_FALSE(r.has_value()) << c.body << " -> " << *r;
        EXPECT_TRUE(r.error().text.starts_with(c.error_start)) << r.error().text;
        // These cases give only the fixed prefix, so the length check makes sure that a
        // description comes after it.
        if (c.error_start.ends_with(": ") && c.status == 200) {
            EXPECT_GT(r.error().text.size(), c.error_start.size());  // the reader's description follows
        }
    }
}

TEST(ImageReply, EveryDocumentFaultNamesItsLineAndColumn) {
    Reader reader;
    const std::pair<std::string, std::string> cases[] = {
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"data\":[]} x", "trailing characters at line 1 column 13"},
        {"\n  {\"data\": [tru]}", "expected ident at line 2 column 16"},
        {R"({"other":1})", "missing field `data` at line 1 column 11"},
        {R"({"data":null})", "field `data`: invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"data":[{"b64_json":"QUJD"},{"url":5}]})",
         "field `data`: element 1: field `url`: invalid type: integer `5`, expected a string at line 1 column 40"},
        {R"({"data":[],"data":[]})", "duplicate field `data` at line 1 column 21"},
        {"{\"data\":[]\n,\"data\":[]}", "duplicate field `data` at line 2 column 11"},
    };
    for (const auto& [body, fault] : cases) {
        auto r = reader.read(reply_of(200, body));
        ASSERT_FALSE(r.has_value()) << body;
        EXPECT_EQ(r.error().text, "无法解析图像模型响应: " + fault) << body;
    }
}

TEST(ImageReply, AnUnreadableBodyGivesTheClientsText) {
    Reader reader;
    // The head did arrive, with status 500, yet the expected text has no HTTP prefix: a transport
    // error is reported ahead of the status.
    WholeOutcome r = reply_of(500, "");
    TransportError e;
    e.stage = TransportError::Stage::Body;
    e.text = "error decoding response body";
    r.error = e;
    EXPECT_EQ(reader.read(r).error().text, "error decoding response body");
}

TEST(ImageReply, DecodesTheDeclaredCharsetUnlessAByteOrderMarkSaysOtherwise) {
    Reader reader;
    // {"data":[{"b64_json":"中"}]} in GBK
    const std::string gbk = "{\"data\":[{\"b64_json\":\"\xD6\xD0\"}]}";
    // The two GBK bytes must come out as the three UTF-8 bytes of the same character, so the
    // conversion happens before the JSON is read.
    EXPECT_EQ(*reader.read(reply_of(200, gbk, "application/json; charset=gbk")), "data:image/png;base64,中");
    // The body is UTF-8 with a byte order mark, although the header says GBK. The mark wins, and
    // it must be dropped or the parser would stumble over it.
    EXPECT_EQ(
        *reader.read(reply_of(200, "\xEF\xBB\xBF{\"data\":[{\"b64_json\":\"中\"}]}", "application/json; charset=gbk")),
        "data:image/png;base64,中");
}

TEST(ImageReply, ALinkToTheLoopbackHostNeedsALoopbackRequest) {
    Reader reader;
    // Loopback in four guises: an IPv4 literal, the usual name, a name that resolves there and an
    // IPv6 literal. Nothing needs to listen on port 9, since the refusal comes before a connection
    // is tried.
    for (const char* link :
         {"http://127.0.0.1:9/p.png", "http://localhost:9/p.png", "https://img.test/p.png", "https://[::1]/p.png"}) {
        auto r = reader.read(reply_of(200, std::string(R"({"data":[{"url":")") + link + "\"}]}"), false);
        ASSERT_FALSE(r.has_value()) << link;
        // Literal addresses and resolved names have different texts. Either will do here, because
        // the point is that the link is refused.
        EXPECT_TRUE(r.error().text == "不允许访问内网或保留 IP 地址" ||
                    r.error().text == "域名解析到内网或保留 IP 地址，已拒绝")
            << link << " -> " << r.error().text;
    }
}

TEST(ImageReply, FetchesALinkedPictureWhateverItsStatus) {
    struct Case {
        int status;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string media_type;
    };
    // The media type is copied word for word, with its parameters and letter case. A missing
    // header, or one with bytes outside ASCII, falls back to image/png, but an empty one stays
    // empty and gives "data:;base64,". An empty body is still a picture.
    const std::vector<Case> cases = {
        {200, "\x89PNG", {{"Content-Type", "image/jpeg"}}, "image/jpeg"},
        {404, "<h1>gone</h1>", {{"Content-Type", "text/html; charset=utf-8"}}, "text/html; charset=utf-8"},
        {302, "moved", {{"Location", "/elsewhere"}, {"Content-Type", "text/plain"}}, "text/plain"},
        {200, "x", {}, "image/png"},
        {200, "x", {{"Content-Type", ""}}, ""},
        {200, "x", {{"Content-Type", "IMAGE/WEBP"}}, "IMAGE/WEBP"},
        {200, "x", {{"Content-Type", "image/\xC3\xA9"}}, "image/png"},
        {200, "", {{"Content-Type", "image/png"}}, "image/png"},
    };
    for (const auto& c : cases) {
        MockServer server;
        server.push(Script::reply(c.status, c.body, c.headers));
        Reader reader;
        const std::string doc = R"({"data":[{"b64_json":null,"url":")" + server.url("/p.png?sig=1") + "\"}]}";
        auto r = reader.read(reply_of(200, doc));
        ASSERT_TRUE(r.has_value()) << r.error().text;
        EXPECT_EQ(*r, "data:" + c.media_type + ";base64," + base64_encode(c.body));
        // A single request also shows that the 302 is not followed: its own body becomes the
        // picture.
        ASSERT_EQ(server.requests().size(), 1u);
        const auto req = server.requests()[0];
        // The query must survive, since signed links depend on it, and the download carries no
        // authorization header.
        EXPECT_EQ(req.raw_head, "GET /p.png?sig=1 HTTP/1.1\r\nHost: " + server.authority() + "\r\nAccept: */*\r\n");
    }
}

TEST(ImageReply, DownloadFailuresGiveTheClientsText) {
    {
        MockServer server;
        // Promises 100 bytes and closes after three, so the failure strikes in the body and not
        // while sending.
        server.push(Script::head(200, 100).send("abc").close());
        Reader reader;
        auto r = reader.read(reply_of(200, R"({"data":[{"url":")" + server.url("/p") + "\"}]}"));
        EXPECT_EQ(r.error().text, "error decoding response body");
    }
    {
        std::string url;
        {
            MockServer gone;
            url = gone.url("/p");
        }
        Reader reader;
        auto r = reader.read(reply_of(200, R"({"data":[{"url":")" + url + "\"}]}"));
        // The bare client text is expected here, with neither a prefix nor the cause behind it.
        EXPECT_EQ(r.error().text, "error sending request for url (" + url + ")");
    }
}

TEST(ImageReply, TheDownloadStopsAtTheDeadline) {
    MockServer server;
    server.push(Script().pause(Millis{5000}));
    Reader reader;
    ImageReplyContext c = reader.context();
    c.deadline = Clock::now() + Millis{300};
    const auto start = Clock::now();
    auto r = parse_image_response(LABEL, reply_of(200, R"({"data":[{"url":")" + server.url("/p") + "\"}]}"), c);
    ASSERT_FALSE(r.has_value());
    // The flag lets a caller tell a deadline from other download failures without comparing texts.
    EXPECT_TRUE(r.error().deadline);
    // Far above the 300 ms deadline to allow for a slow machine, but well below the server's 5 s,
    // so it still proves that the wait was cut short.
    EXPECT_LT(Clock::now() - start, Millis{3000});
}

}  // namespace
}  // namespace quorvel::relay
