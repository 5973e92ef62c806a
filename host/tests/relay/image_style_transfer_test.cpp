// image_style_transfer: the JSON road, the multipart road and their failures.
#include <gtest/gtest.h>

#include "relay/base64.hpp"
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

// The picture decodes to "OUT", unlike the "PNGBYTES" that is uploaded, so a result cannot be
// mistaken for an echo of the input.
constexpr const char* PICTURE = R"({"data":[{"b64_json":"T1VU"}]})";

// Returns once the command has finished, and checks for every test that it answered exactly once.
std::shared_ptr<testing::CallLog> restyle(Json args, const RelayConfig& config = testing::test_config()) {
    auto t = make_call("image_style_transfer", std::move(args));
    run_image_style_transfer(t.call, config);
    EXPECT_EQ(t.log->replies(), 1u);
    return t.log;
}

Json args_for(const MockServer& server, Json extra = Json::object()) {
    Json a = {{"baseUrl", server.url("/v1/")},
              {"apiKey", "sk-s"},
              {"model", "img-edit"},
              {"imageDataUrl", "data:image/png;base64," + base64_encode("PNGBYTES")},
              {"prompt", "水彩"}};
    // Defaults can be replaced but not removed, so the test of a missing picture writes out its
    // arguments in full.
    for (auto& [k, v] : extra.items()) a[k] = v;
    return a;
}

// The head holds the part's header lines without the blank line after them, and the body its exact
// bytes.
struct Part {
    std::string head;
    std::string body;
};

// The parts of a multipart/form-data body, by the boundary its content type names.
std::vector<Part> parts_of(const testing::CapturedRequest& req) {
    const std::string type = req.header("content-type").value_or("");
    const std::string marker = "boundary=";
    // Takes the rest of the header as the boundary, so it must be the last parameter and unquoted.
    // In the body each delimiter has two more hyphens in front.
    const std::string boundary = "--" + type.substr(type.find(marker) + marker.size());
    std::vector<Part> out;
    std::size_t pos = req.body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        // Two hyphens right after the boundary mark the end of the form; after any other boundary
        // a line break and a part follow.
        if (req.body.compare(pos, 2, "--") == 0) break;
        const std::size_t head_start = pos + 2;
        const std::size_t head_end = req.body.find("\r\n\r\n", head_start);
        // The line break before a boundary belongs to the delimiter, so it is searched for
        // together with it and stays out of the part's body.
        const std::size_t next = req.body.find("\r\n" + boundary, head_end);
        out.push_back(Part{req.body.substr(head_start, head_end - head_start),
                           req.body.substr(head_end + 4, next - head_end - 4)});
        // Skips that line break, so pos is again at a boundary when the loop comes round.
        pos = next == std::string::npos ? next : next + 2;
    }
    return out;
}

TEST(ImageStyleTransfer, VirelModelsGetTheJsonForm) {
    MockServer server;
    server.push(Script::reply(200, PICTURE));
    // The picture has no comma and is no data URL at all, yet it must arrive unchanged: this road
    // neither decodes nor checks it. The mixed-case model name shows that the family test ignores
    // case while the name is sent as given.
    auto log = restyle(args_for(server, {{"model", "Virel-Image-2"}, {"imageDataUrl", "no comma here"}}));
    EXPECT_EQ(log->value(), "data:image/png;base64,T1VU");
    const auto req = server.requests().at(0);
    // The keys are sorted in the nested object as well. The request goes to the generations
    // address, not to the one for edits.
    const std::string body =
        R"({"extra_body":{"image":["no comma here"],"response_format":"b64_json"},"model":"Virel-Image-2","prompt":"水彩","size":"1K"})";
    EXPECT_EQ(req.raw_head,
              "POST /v1/images/generations HTTP/1.1\r\n"
              "Host: " +
                  server.authority() +
                  "\r\n"
                  "Accept: */*\r\n"
                  "content-type: application/json\r\n"
                  "authorization: Bearer sk-s\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n");
    EXPECT_EQ(req.body, body);
}

TEST(ImageStyleTransfer, OtherModelsUploadTheDecodedPicture) {
    MockServer server;
    server.push(Script::reply(200, PICTURE));
    auto log = restyle(args_for(server));
    EXPECT_EQ(log->value(), "data:image/png;base64,T1VU");
    const auto req = server.requests().at(0);
    EXPECT_EQ(req.target, "/v1/images/edits");
    // Only the start can be compared, since the client makes up the boundary.
    EXPECT_TRUE(req.header("content-type")->starts_with("multipart/form-data; boundary="));
    EXPECT_EQ(req.header("authorization"), "Bearer sk-s");
    // No Expect header, so the upload does not wait for an interim reply before it sends the body.
    EXPECT_EQ(req.count("expect"), 0u);
    auto parts = parts_of(req);
    // The test fixes the order of the parts, with the file last. The three text parts carry no
    // content type of their own.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].head, "Content-Disposition: form-data; name=\"model\"");
    EXPECT_EQ(parts[0].body, "img-edit");
    EXPECT_EQ(parts[1].head, "Content-Disposition: form-data; name=\"prompt\"");
    EXPECT_EQ(parts[1].body, "水彩");
    EXPECT_EQ(parts[2].head, "Content-Disposition: form-data; name=\"response_format\"");
    EXPECT_EQ(parts[2].body, "b64_json");
    EXPECT_EQ(parts[3].head,
              "Content-Disposition: form-data; name=\"image\"; filename=\"source.png\"\r\nContent-Type: image/png");
    EXPECT_EQ(parts[3].body, "PNGBYTES");
}

TEST(ImageStyleTransfer, TheFileTypeFollowsTheDataUrlHeader) {
    struct Case {
        std::string header;
        std::string filename;
        std::string type;
    };
    // The type is what stands between "data:" and the semicolon, or image/webp when that exact
    // lower-case prefix is missing. The file name knows only png and jpeg; other types get
    // source.webp, so a gif keeps its type under a webp name. The base64 mark is not required.
    const std::vector<Case> cases = {
        {"data:image/png;base64", "source.png", "image/png"},    {"data:image/jpeg;base64", "source.jpg", "image/jpeg"},
        {"data:image/webp;base64", "source.webp", "image/webp"}, {"data:image/gif;base64", "source.webp", "image/gif"},
        {"data:image/jpg;base64", "source.webp", "image/jpg"},   {"data:image/png", "source.png", "image/png"},
        {"DATA:image/png;base64", "source.webp", "image/webp"},  {"image/png;base64", "source.webp", "image/webp"},
    };
    for (const auto& c : cases) {
        MockServer server;
        server.push(Script::reply(200, PICTURE));
        restyle(args_for(server, {{"imageDataUrl", c.header + "," + base64_encode("abc")}}));
        auto parts = parts_of(server.requests().at(0));
        ASSERT_EQ(parts.size(), 4u) << c.header;
        EXPECT_EQ(parts[3].head, "Content-Disposition: form-data; name=\"image\"; filename=\"" + c.filename +
                                     "\"\r\nContent-Type: " + c.type)
            << c.header;
        EXPECT_EQ(parts[3].body, "abc");
    }
}

TEST(ImageStyleTransfer, RefusesBadPicturesBeforeSending) {
    struct Case {
        std::string data_url;
        std::string error;
    };
    // The address is split at its first comma, so a second one counts as data and fails as symbol
    // 44. Decoding is strict: the line break (10) at offset 4 and the missing padding are both
    // refused. An empty type, or one without a slash, decodes well but fails when the part is
    // built.
    const std::vector<Case> cases = {
        {"data:image/png;base64", "图片 Data URL 格式无效"},
        {"data:image/png;base64,QUJD\nREVG", "图片解码失败: Invalid symbol 10, offset 4."},
        {"data:image/png;base64,QUI", "图片解码失败: Invalid padding"},
        {"data:image/png;base64,QUJD,", "图片解码失败: Invalid symbol 44, offset 4."},
        {"data:;base64,QUJD", "builder error"},
        {"data:image;base64,QUJD", "builder error"},
    };
    for (const auto& c : cases) {
        MockServer server;
        EXPECT_EQ(restyle(args_for(server, {{"imageDataUrl", c.data_url}}))->rejection(), c.error) << c.data_url;
        // Covers the builder errors as well: they too must arise before a connection is opened.
        EXPECT_EQ(server.connections(), 0u);
    }
}

TEST(ImageStyleTransfer, TheBearerRule) {
    for (const auto& [key, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"", std::nullopt}, {"  ", std::nullopt}, {" k ", "Bearer  k "}}) {
        MockServer server;
        server.push(Script::reply(200, PICTURE));
        restyle(args_for(server, {{"apiKey", key}}));
        EXPECT_EQ(server.requests().at(0).header("authorization"), expected);
    }
    MockServer server;
    // The bare text, with neither the prefix nor the cause that image_generate adds for the same
    // kind of key.
    EXPECT_EQ(restyle(args_for(server, {{"apiKey", "a\nb"}}))->rejection(), "builder error");
    EXPECT_EQ(server.connections(), 0u);
}

TEST(ImageStyleTransfer, TrailingSlashesGiveTheSameAddress) {
    // However many slashes end the base address, exactly one stands before the path that is
    // appended.
    for (const char* base : {"/v1", "/v1/", "/v1///"}) {
        MockServer server;
        server.push(Script::reply(200, PICTURE));
        restyle(args_for(server, {{"baseUrl", server.url(base)}}));
        EXPECT_EQ(server.requests().at(0).target, "/v1/images/edits");
    }
}

TEST(ImageStyleTransfer, RepliesAreReadUnderTheRoadsLabel) {
    {
        MockServer server;
        // A redirect is not followed but reported as a failure with its own body, so the picture
        // and the key are not sent on to another address.
        server.push(Script::reply(302, "moved", {{"Location", "/x"}}));
        EXPECT_EQ(restyle(args_for(server))->rejection(), "图像模型 HTTP 302 Found: moved");
    }
    {
        MockServer server;
        server.push(Script::reply(200, R"({"data":[]})"));
        // This road has its own label, so the same empty list reads differently from the multipart
        // road.
        EXPECT_EQ(restyle(args_for(server, {{"model", "virel-image-1"}}))->rejection(), "Virel 图像模型未返回图片");
    }
    {
        MockServer server;
        server.push(Script().pause(Millis{3000}));
        // A time-out gives the client's plain text here, without the prefix that image_generate
        // puts before it.
        EXPECT_EQ(restyle(args_for(server))->rejection(),
                  "error sending request for url (" + server.url("/v1/images/edits") + ")");
    }
}

TEST(ImageStyleTransfer, TheLinkedPictureDownloadIsBoundedByTheCommandsLimit) {
    MockServer images;
    images.push(Script().pause(Millis{5000}));
    MockServer server;
    server.push(Script::reply(200, R"({"data":[{"url":")" + images.url("/p.png") + "\"}]}"));
    const auto start = Clock::now();
    // The error names the picture's address, not the model's, and no separate text for an overall
    // limit is expected. The bound below stays under the server's 5 s pause to prove that the wait
    // was cut short.
    EXPECT_EQ(restyle(args_for(server))->rejection(), "error sending request for url (" + images.url("/p.png") + ")");
    EXPECT_LT(Clock::now() - start, Millis{3000});
}

TEST(ImageStyleTransfer, DecodingComesAfterTheLookUp) {
    RelayConfig config = testing::test_config({{"img.test", {"10.0.0.9"}}});
    // Two faults at once: a private address and a picture that cannot be split. The address text
    // must win, so the picture is decoded only after the look-up. The model has to be outside the
    // Virel family, whose road does not decode.
    EXPECT_EQ(restyle({{"baseUrl", "https://img.test/v1"},
                       {"apiKey", ""},
                       {"model", "m"},
                       {"imageDataUrl", "no comma"},
                       {"prompt", ""}},
                      config)
                  ->rejection(),
              "域名解析到内网或保留 IP 地址，已拒绝");
    // A missing argument comes before both, since the arguments are read before the address is
    // looked up.
    EXPECT_TRUE(restyle({{"baseUrl", "https://img.test/v1"}, {"apiKey", ""}, {"model", "m"}, {"prompt", ""}}, config)
                    ->rejection()
                    .starts_with("invalid args `imageDataUrl` for command `image_style_transfer`"));
}

TEST(ImageArgs, TextsAreReadInOrderAndTheFirstMissingOneIsNamed) {
    struct Case {
        bridge::Json args;
        bool with_picture;
        std::string_view missing;
    };
    const bridge::Json base = {{"baseUrl", "b"}};
    const bridge::Json keyed = {{"baseUrl", "b"}, {"apiKey", "k"}};
    const bridge::Json modelled = {{"baseUrl", "b"}, {"apiKey", "k"}, {"model", "m"}};
    const bridge::Json pictured = {{"baseUrl", "b"}, {"apiKey", "k"}, {"model", "m"}, {"imageDataUrl", "d"}};
    // Each case stops at the first gap in the order baseUrl, apiKey, model, imageDataUrl, prompt.
    // In the second case apiKey has the wrong type, but baseUrl is named because it is read
    // earlier. The same arguments lack prompt without a picture and imageDataUrl with one.
    for (const Case& c : std::vector<Case>{
             {bridge::Json::object(), false, "baseUrl"},
             {{{"apiKey", 1}, {"prompt", "p"}}, true, "baseUrl"},
             {base, false, "apiKey"},
             {keyed, true, "model"},
             {modelled, false, "prompt"},
             {modelled, true, "imageDataUrl"},
             {pictured, true, "prompt"},
         }) {
        auto read = read_image_args(c.args, "image_style_transfer", c.with_picture);
        // The dereference of read.error() below needs a failed result, so this check has to be
        // fatal.
        ASSERT_FALSE(read) << c.args.dump();
        EXPECT_TRUE(read.error().starts_with("invalid args `" + std::string(c.missing) + "`")) << read.error();
    }

    bridge::Json full = pictured;
    full["prompt"] = "p";
    auto read = read_image_args(full, "image_style_transfer", true);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->base_url, "b");
    EXPECT_EQ(read->api_key, "k");
    EXPECT_EQ(read->model, "m");
    EXPECT_EQ(read->image_data_url, "d");
    EXPECT_EQ(read->prompt, "p");
    // The picture is present in the arguments, but without the flag it is ignored and the field
    // stays empty.
    auto without = read_image_args(full, "image_generate", false);
    ASSERT_TRUE(without) << without.error();
    EXPECT_EQ(without->image_data_url, "");
    EXPECT_EQ(without->prompt, "p");
}

}  // namespace
}  // namespace quorvel::relay
