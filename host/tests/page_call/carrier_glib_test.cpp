/*
 * Checks how a page call travels as a memory file: its bytes written to a descriptor, the
 * descriptor put in a list, and the body read back or refused with a status and text. For the call
 * tests, list_with makes the list, call makes the parameters that point into it, and read hands
 * both to read_carried_call and releases them, so each pair serves one read only. The rest checks
 * the ASCII form of replies, which must keep the JSON value unchanged, and the folder path derived
 * from the program's path.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <nlohmann/json.hpp>

#include "page_call/carrier.hpp"

using namespace quorvel::shell;

namespace {

constexpr std::string_view ORIGIN = "app://localhost";
constexpr std::string_view PAGE = "app://localhost/index.html";

// A descriptor list holding one memory file with `bytes`; the list owns its copy.
GUnixFDList* list_with(std::string_view bytes) {
    std::expected<int, std::string> fd = memory_file({bytes});
    EXPECT_TRUE(fd.has_value()) << (fd ? "" : fd.error());
    GUnixFDList* list = g_unix_fd_list_new();
    // The list keeps a duplicate of the descriptor and returns its index, 0 for the first, which
    // is the handle the tests pass to call. The caller's own descriptor therefore still has to be
    // closed.
    EXPECT_EQ(g_unix_fd_list_append(list, fd.value_or(-1), nullptr), 0);
    close(fd.value_or(-1));
    return list;
}

GVariant* call(std::string_view document, gint32 handle, guint64 length) {
    // ref_sink turns the floating reference into an owned one, which read later drops.
    // g_variant_new takes its values as varargs, so the handle and length must have exactly the
    // widths the type string names; the std::string supplies the ending NUL a view may lack.
    return g_variant_ref_sink(g_variant_new(CARRIER_CALL_TYPE, std::string(document).c_str(), handle, length));
}

struct Outcome {
    bool ok;
    int status;        // 0 when ok
    std::string text;  // the body when ok, else the refusal's text
};

// Takes over both references; either may be null, which stands for a call that came without it.
Outcome read(GVariant* parameters, GUnixFDList* fds, std::string_view origin = ORIGIN) {
    std::expected<std::string, Refusal> r = read_carried_call(parameters, fds, origin);
    if (parameters) g_variant_unref(parameters);
    if (fds) g_object_unref(fds);
    if (r) return {true, 0, *r};
    return {false, r.error().status, r.error().text};
}

TEST(MemoryFile, HoldsThePiecesInOrder) {
    std::expected<int, std::string> fd = memory_file({"{\"ok\":", "", "true", "}"});
    ASSERT_TRUE(fd.has_value()) << fd.error();
    std::string out;
    // The pieces are 6, 0, 4 and 1 bytes long, 11 in all; the empty one adds nothing.
    EXPECT_TRUE(read_memory_file(*fd, 11, out));
    EXPECT_EQ(out, "{\"ok\":true}");
    // Fewer bytes than asked for is a failure, not a short text.
    EXPECT_FALSE(read_memory_file(*fd, 12, out));
    EXPECT_TRUE(read_memory_file(*fd, 0, out));
    EXPECT_EQ(out, "");
    close(*fd);
}

TEST(MemoryFile, LargeBytesComeBackWhole) {
    std::string big(3 << 20, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all 4096-byte blocks alike. Adding i /
    // 4096 makes neighbouring blocks differ, so a block lost or read twice shows up.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    std::expected<int, std::string> fd = memory_file({big.substr(0, 5), big.substr(5)});
    ASSERT_TRUE(fd.has_value());
    std::string out;
    EXPECT_TRUE(read_memory_file(*fd, big.size(), out));
    EXPECT_TRUE(out == big);
    close(*fd);
}

TEST(MemoryFile, OnlyRegularFilesAreRead) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "abc", 3), 3);
    std::string out;
    // The pipe holds all three bytes asked for, so the refusal comes from the kind of descriptor
    // and not from a lack of data.
    EXPECT_FALSE(read_memory_file(pipe_fds[0], 3, out));
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_FALSE(read_memory_file(-1, 0, out));
}

TEST(CarriedCall, TheBodyOfACallFromThePage) {
    const std::string body = R"({"s":"x","c":"app:name","a":{}})";
    const Outcome r = read(call(PAGE, 0, body.size()), list_with(body));
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, body);
    // Bytes past the length are not read.
    const Outcome head = read(call(PAGE, 0, 4), list_with(body));
    EXPECT_TRUE(head.ok);
    EXPECT_EQ(head.text, body.substr(0, 4));
}

TEST(CarriedCall, RefusalsWithTheSchemePathsTexts) {
    const std::string refused(REFUSED_TEXT);
    const std::string unreadable = "call refused: its body could not be read";
    const Refusal oversize = oversize_refusal();
    const std::string body = "{}";
    struct Case {
        const char* name;
        GVariant* parameters;
        GUnixFDList* fds;
        int status;
        std::string text;
    };
    Case cases[] = {
        {"a document of another origin", call("https://example.com/index.html", 0, 2), list_with(body), 403, refused},
        {"an origin that only starts like the page's", call("app://localhost.example/x", 0, 2), list_with(body), 403,
         refused},
        {"the bare origin", call(ORIGIN, 0, 2), list_with(body), 403, refused},
        {"a srcdoc frame", call("about:srcdoc", 0, 2), list_with(body), 403, refused},
        {"no document", call("", 0, 2), list_with(body), 403, refused},
        {"past the size limit, refused before the file is looked at", call(PAGE, 7, MAX_CALL_BYTES + 1), nullptr,
         oversize.status, oversize.text},
        {"the largest length, refused the same way", call(PAGE, 0, G_MAXUINT64), list_with(body), oversize.status,
         oversize.text},
        {"longer than the file", call(PAGE, 0, 3), list_with(body), 400, unreadable},
        {"no descriptor list", call(PAGE, 0, 2), nullptr, 400, unreadable},
        {"a handle past the list", call(PAGE, 1, 2), list_with(body), 400, unreadable},
        {"a negative handle", call(PAGE, -1, 2), list_with(body), 400, unreadable},
        {"parameters of another form",
         g_variant_ref_sink(g_variant_new("(st)", "app://localhost/index.html", guint64{2})), list_with(body), 400,
         unreadable},
        {"a bare string", g_variant_ref_sink(g_variant_new_string("{}")), list_with(body), 400, unreadable},
        {"no parameters", nullptr, list_with(body), 400, unreadable},
    };
    for (Case& c : cases) {
        const Outcome r = read(c.parameters, c.fds);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
    }
}

TEST(CarriedCall, AnEmptyPageOriginRefusesEverything) {
    // The same parameters pass with the real origin. An empty string is a prefix of every
    // document, so it must refuse and not match them all.
    const Outcome r = read(call(PAGE, 0, 2), list_with("{}"), "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 403);
}

TEST(CarriedCall, APipeInPlaceOfAMemoryFileIsUnreadable) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], "{}", 2), 2);
    GUnixFDList* list = g_unix_fd_list_new();
    ASSERT_EQ(g_unix_fd_list_append(list, pipe_fds[0], nullptr), 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    // The list's duplicate keeps the pipe readable after both ends are closed here, and the length
    // fits, so only the kind of descriptor is at fault.
    const Outcome r = read(call(PAGE, 0, 2), list);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 400);
}

// A JSON string value of `filler` ASCII bytes around `rare`, as the host writes replies.
std::string json_text(const std::string& rare, std::size_t filler) {
    // dump leaves characters past ASCII as raw UTF-8, so they are still there for ascii_json to
    // escape, next to escapes the text already holds.
    return nlohmann::json(std::string(filler, 'a') + rare + "\"\\<p>" + rare + std::string(filler, 'b')).dump();
}

TEST(AsciiJson, FewCharactersPastAsciiBecomeEscapesOfTheSameValue) {
    const char* rares[] = {"\u00b7", "\u9884\u89c8", "\U0001F600", "\u00e9\u4e2d\U0001F600\u200b", "\uFFFF\U0010FFFF"};
    for (const char* rare : rares) {
        const std::string text = json_text(rare, 4000);
        const std::optional<std::string> ascii = ascii_json(text);
        ASSERT_TRUE(ascii.has_value()) << rare;
        EXPECT_TRUE(
            std::all_of(ascii->begin(), ascii->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        EXPECT_EQ(nlohmann::json::parse(*ascii), nlohmann::json::parse(text)) << rare;
    }
    // An object with keys and nested values, too.
    const std::string object =
        nlohmann::json({{"\u6807\u9898", std::string(500, 'x')}, {"list", {"\U0001F600", 1, nullptr}}}).dump();
    const std::optional<std::string> ascii = ascii_json(object);
    ASSERT_TRUE(ascii.has_value());
    EXPECT_EQ(nlohmann::json::parse(*ascii), nlohmann::json::parse(object));
    // The escapes JSON.stringify would write: lower-case hex, a surrogate pair past U+FFFF.
    EXPECT_NE(ascii->find("\\u6807\\u9898"), std::string::npos) << *ascii;
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give d83d and its lower ten,
    // 0x200, give de00.
    EXPECT_NE(ascii->find("\\ud83d\\ude00"), std::string::npos) << *ascii;
}

TEST(AsciiJson, TextBestSentAsItIs) {
    struct Case {
        const char* name;
        std::string text;
    };
    // No value means the caller keeps its text. The three malformed rows have so few bytes past
    // ASCII that their share alone would allow escaping; they are refused because those bytes
    // decode to no character.
    const Case cases[] = {
        {"all ASCII", json_text("", 4000)},
        {"empty", ""},
        {"mostly Chinese", nlohmann::json(std::string(3000, 'a') +
                                          [] {
                                              std::string s;
                                              for (int i = 0; i < 1000; ++i) s += "\u4e2d";
                                              return s;
                                          }())
                               .dump()},
        {"a byte that is no character", "\"" + std::string(4000, 'a') + "\xff\""},
        {"a cut character", "\"" + std::string(4000, 'a') + "\xe4\xb8\""},
        {"an encoded surrogate", "\"" + std::string(4000, 'a') + "\xed\xa0\x80\""},
    };
    for (const Case& c : cases) EXPECT_FALSE(ascii_json(c.text).has_value()) << c.name;
    // At the share's edge: two bytes past ASCII in 32 are escaped, in 31 they are not.
    const auto with_filler = [](std::size_t n) { return "\"" + std::string(n, 'a') + "\u00e9\""; };
    // 28 fillers, two quotes and the two bytes of U+00E9 make 32.
    ASSERT_EQ(with_filler(28).size(), 32u);
    EXPECT_TRUE(ascii_json(with_filler(28)).has_value());
    EXPECT_FALSE(ascii_json(with_filler(27)).has_value());
}

TEST(CarrierDirectory, BesideTheProgramsFolder) {
    EXPECT_EQ(carrier_directory("/usr/bin/quorvel"), "/usr/bin/../lib/quorvel");
    EXPECT_EQ(carrier_directory("/work/build/release/host/quorvel-automation"),
              "/work/build/release/host/../lib/quorvel");
    // The path is built as text, without resolving the "..". A program name without a slash counts
    // as lying in ".".
    EXPECT_EQ(carrier_directory("quorvel"), "./../lib/quorvel");
}

}  // namespace
