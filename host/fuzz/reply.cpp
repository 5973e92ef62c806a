// Fuzz target: the readers of what services answer. The first byte picks a Content-Type and
// how the body is cut into network pieces. A body becomes valid UTF-8 text whatever its bytes;
// a stream decoded piece by piece gives the text the whole body gives, and joining its pieces
// for the page loses, adds and splits nothing; an image service's reply is read into a picture
// or one message, with no network (links meet a resolver and a socket guard that refuse).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "quorvel/engine/text.hpp"
#include "relay/image_reply.hpp"
#include "relay/llm_stream.hpp"
#include "relay/relay_config.hpp"
#include "relay/reply_text.hpp"
#include "relay/utf8.hpp"

namespace {

namespace relay = quorvel::relay;
namespace text = quorvel::engine::text;

void require(bool ok) {
    if (!ok) std::abort();
}

constexpr std::optional<std::string_view> CONTENT_TYPES[] = {
    std::nullopt,
    "application/json",
    "text/plain; charset=utf-8",
    "text/plain; charset=\"GBK\"",
    "text/html;charset=shift_jis",
    "application/json; charset=utf-16le",
    "text/plain; charset=utf-16",
    "text/plain; charset=iso-8859-1",
    "text/plain; charset=windows-1252",
    "text/plain; charset=big5",
    "text/plain; charset=euc-kr",
    "text/plain; charset=x-unknown",
    "text/plain; charset=",
    "charset=utf-8",
    "text/plain; charset=gb18030; charset=utf-8",
    "text/event-stream; charset=UTF-8",
};

const relay::RelayConfig& offline_config() {
    static const relay::RelayConfig config = [] {
        relay::RelayConfig c;
        c.resolver = [](const std::string&,
                        std::uint16_t) -> std::expected<std::vector<relay::SocketAddr>, std::string> {
            return std::unexpected(std::string("offline"));
        };
        c.guard = [](const relay::IpAddr&) { return false; };
        c.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        return c;
    }();
    return config;
}

// Whether the Content-Type leaves a body without a byte-order mark to UTF-8.
bool reads_as_utf8(std::size_t pick) { return pick <= 2 || pick == std::size(CONTENT_TYPES) - 1; }

void check_text(std::string_view body, std::size_t pick) {
    const std::string decoded = relay::decode_reply_text(body, CONTENT_TYPES[pick]);
    require(text::is_valid_utf8(decoded));
    if (reads_as_utf8(pick) && text::is_valid_utf8(body)) {
        require(decoded == body.substr(body.starts_with("\xEF\xBB\xBF") ? 3 : 0));
    }
}

// The body cut where `cuts` says, each piece decoded as it comes, and the decoded pieces joined
// for the page on a clock that moves by the cut lengths (a millisecond per byte). The page takes
// the oldest event it holds when a cut's low bit says so, and whenever nothing else can go.
void check_stream(std::string_view body, std::string_view cuts) {
    constexpr relay::CoalescingLimits LIMITS{std::chrono::milliseconds(16), 64, 256, 96};
    relay::Utf8StreamDecoder decoder;
    relay::PieceCoalescer pieces(LIMITS);
    auto now = relay::PieceCoalescer::Clock::time_point{} + std::chrono::hours(1);
    std::string whole, sent;
    std::deque<std::size_t> held;  // sizes of the events the page has not taken yet
    const auto send = [&](std::string event) {
        if (event.empty()) return;
        require(text::is_valid_utf8(event));
        require(event.size() <= LIMITS.max_event_bytes);
        held.push_back(event.size());
        sent += event;
        // At most one event goes past the bound.
        require(pieces.in_flight() < LIMITS.max_in_flight + LIMITS.max_event_bytes);
    };
    const auto take_one = [&] {
        if (held.empty()) return;
        pieces.taken(held.front());
        held.pop_front();
    };
    std::size_t at = 0;
    for (std::size_t k = 0; at < body.size(); ++k) {
        const unsigned char cut = cuts.empty() ? 0 : static_cast<unsigned char>(cuts[k % cuts.size()]);
        const std::size_t length = cuts.empty() ? body.size() : 1 + cut % 23;
        const std::string_view piece = body.substr(at, length);
        at += piece.size();
        const std::string decoded = decoder.feed(piece);
        require(text::is_valid_utf8(decoded));
        whole += decoded;
        now += std::chrono::milliseconds(length);
        if (cut & 1) take_one();
        if (const auto due = pieces.due(); due && *due <= now) send(pieces.take(now));
        if (!pieces.has_room()) take_one();
        const std::string out = pieces.add(decoded, now);
        // Text that waits is either due or held back by what the page has not taken.
        require(!out.empty() || pieces.waiting() == 0 || pieces.due().has_value() ||
                pieces.in_flight() >= LIMITS.max_in_flight);
        send(out);
    }
    const std::string rest = decoder.finish();
    whole += rest;
    send(pieces.add(rest, now));
    while (pieces.waiting() > 0) {
        while (!held.empty()) take_one();
        send(pieces.take(now));
    }
    while (!held.empty()) take_one();
    require(!pieces.due());
    require(pieces.in_flight() == 0);
    require(whole == text::to_valid_utf8(body));
    require(sent == whole);
}

void check_image_reply(std::string_view body, std::optional<std::string_view> content_type) {
    relay::WholeOutcome reply;
    reply.head = relay::ReplyHead{};
    reply.head->status = 200;
    if (content_type) reply.head->headers.push_back(relay::Header{"content-type", std::string(*content_type)});
    reply.body = std::string(body);
    relay::ImageReplyContext context;
    context.config = &offline_config();
    const auto picture = relay::parse_image_response("模型", reply, context);
    if (picture) {
        require(picture->starts_with("data:image/png;base64,"));
        require(quorvel::json::read_json_text(relay::decode_reply_text(body, content_type)).has_value());
    } else {
        require(!picture.error().text.empty() && text::is_valid_utf8(picture.error().text));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pick = data[0] % std::size(CONTENT_TYPES);
    const std::size_t cut_count = data[0] / std::size(CONTENT_TYPES) % 8;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view cuts = rest.substr(0, std::min(cut_count, rest.size()));
    const std::string_view body = rest.substr(cuts.size());
    check_text(body, pick);
    check_stream(body, cuts);
    check_image_reply(body, CONTENT_TYPES[pick]);
    return 0;
}
