#pragma once
// One HTTP exchange over libcurl: one easy handle per request, redirects never followed,
// the settings' time-outs, pinned addresses and socket gate, and the body either streamed to
// a handler or read whole.
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/client_settings.hpp"
#include "relay/remote_url.hpp"
#include "relay/transport_error.hpp"

namespace quorvel::relay {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

struct FormPart {
    std::string name;
    std::string data;
    std::optional<std::string> filename;
    std::optional<std::string> content_type;
};

struct HttpRequest {
    std::string method = "GET";
    RemoteUrl url;
    std::vector<Header> headers;  // exactly as they go out
    std::optional<std::string> body;
    std::vector<FormPart> form;  // a multipart body when not empty
};

struct ReplyHead {
    long status = 0;
    std::vector<Header> headers;  // names in lower case, in arrival order
    // The first header of that (lower-case) name.
    std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpReply {
    ReplyHead head;
    std::string body;
};

// Wakes a streamed transfer that its reader paused. `resume` may be called from any thread,
// also before the transfer pauses (it then goes on at once) and after it has ended.
class TransferWake {
public:
    void resume() noexcept;

private:
    friend class PausableTransfer;
    std::mutex mutex_;
    void* multi_ = nullptr;  // the transfer's multi handle while it runs
    bool requested_ = false;
};

// What a streamed exchange delivers. Returning false from a handler stops reading quietly.
struct StreamHandlers {
    std::function<bool(const ReplyHead&)> on_head;
    std::function<bool(std::string_view)> on_data;
    // With `wake`, asked before each piece of the body: false pauses the transfer, the piece left
    // unread (the server is held back by the connection's flow control), until `wake` resumes
    // it; the piece is then asked about again. The time limit runs on while paused.
    std::function<bool()> has_room;
    std::shared_ptr<TransferWake> wake;
};

struct StreamOutcome {
    std::optional<ReplyHead> head;
    std::optional<TransportError> error;  // after the head: the body could not be read to its end
};

StreamOutcome perform_stream(const ClientSettings& settings, const HttpRequest& request, StreamHandlers handlers);

// Reads the whole body, at most settings.max_body_bytes. An error without a head is a send
// failure; with `read_body_of` returning false for the status, the body is left unread.
struct WholeOutcome {
    std::optional<ReplyHead> head;
    std::string body;
    std::optional<TransportError> error;
};
WholeOutcome perform_whole(const ClientSettings& settings, const HttpRequest& request,
                           const std::function<bool(long)>& read_body_of = {});

// "响应内容过大（超过 N 字节），已停止读取".
std::string body_too_large_text(std::size_t limit);

}  // namespace quorvel::relay
