/*
 * Performs one HTTP request with libcurl and reports the reply head, the body and any failure as
 * plain values. perform_stream sets up the handle and hands the head and body pieces to the
 * caller's handlers as they arrive; perform_whole is built on it and gathers the body up to a
 * limit. The curl callbacks share one Transfer record, from which the outcome is worked out once
 * the transfer ends. A reader that can run out of room gets a pausable transfer, which another
 * thread continues through TransferWake.
 */
#include "relay/http_client.hpp"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "quorvel/engine/text.hpp"

namespace quorvel::relay {

namespace {

void global_init() {
    // Concurrent first requests wait here until the one initialisation is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared between perform_stream and the curl callbacks. They run on the thread that drives
// the transfer, so it needs no lock; it must outlive the transfer.
struct Transfer {
    CURL* easy = nullptr;
    const ClientSettings* settings = nullptr;
    StreamHandlers* handlers = nullptr;
    bool direct = true;  // no proxy: sockets may only go to checked addresses
    ReplyHead building;
    bool in_head = false;  // between a status line and the blank line ending its head
    // Set once the final head is complete. Whether it is set decides if a failure counts as one of
    // sending or of the body.
    std::optional<ReplyHead> head;
    // Tells a handler's wish to stop from a real failure, since curl reports both as an error.
    bool stopped = false;
    bool pausable = false;  // the reader may pause the transfer
    bool paused = false;    // the reader had no room for the last piece
    std::string refused;    // why a socket was refused, for the error's causes
};

IpAddr ip_of(const sockaddr* sa) {
    IpAddr ip;
    if (sa->sa_family == AF_INET6) {
        ip.v6 = true;
        std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
    } else {
        std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    }
    return ip;
}

// The last gate before a connection: only checked addresses (and whatever the test guard
// allows). No exception may leave a curl callback.
curl_socket_t open_socket(void* user, curlsocktype, curl_sockaddr* addr) noexcept {
    auto* t = static_cast<Transfer*>(user);
    try {
        // Other socket families carry no IP address that could be checked.
        if (addr->family != AF_INET && addr->family != AF_INET6) return CURL_SOCKET_BAD;
        const IpAddr ip = ip_of(&addr->addr);
        if (t->settings->guard && !t->settings->guard(ip)) {
            t->refused = "connection to " + format_ip(ip) + " refused by the socket guard";
            return CURL_SOCKET_BAD;
        }
        // Through a proxy the socket goes to the proxy's address, which is not among the target's
        // checked ones, so the list applies to direct connections only.
        if (t->direct && t->settings->allowed) {
            const auto& allowed = *t->settings->allowed;
            if (std::find(allowed.begin(), allowed.end(), ip) == allowed.end()) {
                t->refused = "connection to unchecked address " + format_ip(ip) + " refused";
                return CURL_SOCKET_BAD;
            }
        }
    } catch (...) {
        return CURL_SOCKET_BAD;
    }
    return socket(addr->family, addr->socktype, addr->protocol);
}

// Gives 0 when the code cannot be read; on_header then does not take the head as final.
long response_code(CURL* easy) {
    long code = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return 0;
    return code;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t len = size * n;
    try {
        std::string_view line(data, len);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (!t->in_head && !t->head) {
            // A status line. libcurl has read it already and accepts spellings a strict parse
            // would not (extra spaces, no reason phrase): its code is the one that counts.
            t->in_head = true;
            // Starting afresh drops the headers of an interim head, so they do not mix with the
            // final ones.
            t->building = ReplyHead{};
        } else if (!t->in_head) {
            // Trailers after the body: not part of the head.
        } else if (line.empty()) {
            // End of a head. Interim (1xx) heads are passed over; the final one counts.
            t->in_head = false;
            t->building.status = response_code(t->easy);
            if (t->building.status >= 200 || t->building.status == 101) {
                t->head = t->building;
                if (t->handlers->on_head && !t->handlers->on_head(*t->head)) {
                    t->stopped = true;
                    // Any count other than the line's length makes curl abort; the stopped flag
                    // set above keeps this from being reported as an error.
                    return 0;
                }
            }
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            // Names are stored in lower case because ReplyHead::header compares them exactly.
            // Repeated headers are kept as separate entries in order of arrival.
            t->building.headers.push_back(Header{engine::text::ascii_lower(line.substr(0, colon)), std::string(value)});
        }
    } catch (...) {
        return 0;
    }
    return len;
}

std::size_t on_write(char* data, std::size_t size, std::size_t n, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t len = size * n;
    try {
        if (t->pausable && !t->handlers->has_room()) {
            t->paused = true;
            // curl keeps this piece and delivers it again after the transfer is continued, so it
            // must not reach on_data now.
            return CURL_WRITEFUNC_PAUSE;
        }
        if (t->handlers->on_data && !t->handlers->on_data(std::string_view(data, len))) {
            t->stopped = true;
            return 0;
        }
    } catch (...) {
        return 0;
    }
    return len;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

TransportError builder_error() {
    TransportError e;
    e.stage = TransportError::Stage::Build;
    e.text = std::string(BUILDER_ERROR);
    return e;
}

// Builds curl's resolve entry, "host:port:address,address", with IPv6 addresses in brackets
// because they contain colons themselves. The pin's own port is used, not the ports of its
// addresses.
std::string pin_entry(const PinnedHost& pin) {
    std::string entry = pin.host + ":" + std::to_string(pin.port) + ":";
    for (std::size_t i = 0; i < pin.addrs.size(); ++i) {
        if (i > 0) entry.push_back(',');
        const std::string ip = format_ip(pin.addrs[i].ip);
        entry.append(pin.addrs[i].ip.v6 ? "[" + ip + "]" : ip);
    }
    return entry;
}

// curl's timers fire to the millisecond; a time-out this close to the deadline is the deadline's.
constexpr Millis DEADLINE_SLACK{5};

// curl reads 0 as "no limit of your own", so a time that is already used up becomes 1 ms: 3 ms
// past the deadline gives -3, then 1.
long to_ms(Millis m) { return static_cast<long>(std::max<Millis::rep>(1, m.count())); }

}  // namespace

// Runs a transfer whose reader may pause it. curl_easy_pause may only be called on the
// transfer's own thread, so the transfer runs on a multi handle here and waits in
// curl_multi_poll, which another thread's resume() interrupts through curl_multi_wakeup.
class PausableTransfer {
public:
    static CURLcode run(CURL* easy, bool& paused, TransferWake& wake) {
        CURLM* multi = curl_multi_init();
        if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            curl_multi_cleanup(multi);
            return CURLE_OUT_OF_MEMORY;
        }
        {
            // From here on resume() can wake the poll. A resume() that came earlier only left its
            // request, which the loop picks up once the transfer is paused.
            std::lock_guard lock(wake.mutex_);
            wake.multi_ = multi;
        }
        CURLcode result = CURLE_OK;
        bool finished = false;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
            if (running == 0) {
                finished = true;
                break;
            }
            if (paused && take_request(wake)) {
                // Cleared before the call, not after: on_write may run inside curl_easy_pause and
                // set it again, and clearing it later would lose that new pause.
                paused = false;
                curl_easy_pause(easy, CURLPAUSE_CONT);  // may hand the held piece over at once
                continue;
            }
            // curl's own timers (the time limit among them) shorten the wait.
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
        }
        if (finished) {
            int left = 0;
            // curl_multi_perform reports only on the multi handle; the transfer's own result comes
            // as a message.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
            }
        }
        {
            // Withdrawn under the lock before the cleanup, so that resume() cannot wake a handle
            // that has been freed.
            std::lock_guard lock(wake.mutex_);
            wake.multi_ = nullptr;
        }
        curl_multi_remove_handle(multi, easy);
        curl_multi_cleanup(multi);
        return result;
    }

private:
    // Reads and clears the request in one step under the lock, so one that arrives meanwhile is
    // kept for the next round. A request left from before the pause does no harm: on_write asks
    // has_room again.
    static bool take_request(TransferWake& wake) {
        std::lock_guard lock(wake.mutex_);
        return std::exchange(wake.requested_, false);
    }
};

void TransferWake::resume() noexcept {
    // Held across the wake-up as well, which keeps run() from freeing the multi handle in the
    // middle of it.
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Expects the name in lower case and returns the first match. The view points into this head and
// is valid only as long as its headers are.
std::optional<std::string_view> ReplyHead::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (h.name == name) return std::string_view(h.value);
    }
    return std::nullopt;
}

std::string body_too_large_text(std::size_t limit) {
    return "响应内容过大（超过 " + std::to_string(limit) + " 字节），已停止读取";
}

// Blocks until the transfer ends, so the handlers and settings need to live only that long. A
// failure after the final head leaves both a head and an error in the outcome; a stop asked for by
// a handler leaves the head alone.
StreamOutcome perform_stream(const ClientSettings& settings, const HttpRequest& request, StreamHandlers handlers) {
    global_init();
    StreamOutcome outcome;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        outcome.error = builder_error();
        return outcome;
    }
    CURL* c = easy.get();
    Transfer t;
    t.easy = c;
    t.settings = &settings;
    t.handlers = &handlers;
    char errbuf[CURL_ERROR_SIZE] = {};

    const std::string url = request.url.request_url();
    const EnvLookup env = settings.env ? settings.env : process_env();
    const std::optional<std::string> proxy = proxy_for(request.url, env);
    t.direct = !proxy.has_value();

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    std::unique_ptr<curl_slist, SlistDeleter> resolve;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    bool ok = true;
    auto add = [&](std::unique_ptr<curl_slist, SlistDeleter>& list, const std::string& line) {
        // On failure the old list is untouched and still owned here. On success the result
        // contains the old nodes, so the old pointer is released rather than freed.
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        if (next == nullptr) {
            ok = false;
            return;
        }
        (void)list.release();
        list.reset(next);
    };
    for (const auto& h : request.headers) {
        // "name;" is curl's way of sending a header with an empty value.
        add(headers, h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
    }
    add(headers, "Expect:");  // never wait for 100-continue
    if (settings.pinned) add(resolve, pin_entry(*settings.pinned));

    ok = ok && curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A redirect comes back to the caller as an ordinary reply; following it here could lead to a
    // host whose addresses were not checked.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // An empty string, unlike an unset option, stops curl from reading the proxy variables itself.
    // The choice made by proxy_for, on which the direct flag rests, therefore stands.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy ? proxy->c_str() : "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    // Without this a proxy's 200 reply to CONNECT would reach on_header and be taken for the final
    // head.
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (resolve) curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (settings.user_agent) curl_easy_setopt(c, CURLOPT_USERAGENT, settings.user_agent->c_str());
    if (settings.http1_only) curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (settings.connect_timeout) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, to_ms(*settings.connect_timeout));

    // The shorter of the request's limit and the time left to the deadline wins: with 30 s allowed
    // and 12 s left, the transfer gets 12 s.
    std::optional<Millis> limit = settings.request_timeout;
    if (settings.deadline) {
        const auto left = std::chrono::duration_cast<Millis>(*settings.deadline - Clock::now());
        if (!limit || left <= *limit) limit = left;
    }
    if (limit) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, to_ms(*limit));

    // A form takes precedence over the method and body, and curl sends it as a multipart POST.
    if (!request.form.empty()) {
        mime.reset(curl_mime_init(c));
        if (!mime) ok = false;
        for (const auto& part : request.form) {
            if (!ok) break;
            curl_mimepart* p = curl_mime_addpart(mime.get());
            ok = p != nullptr && curl_mime_name(p, part.name.c_str()) == CURLE_OK &&
                 curl_mime_data(p, part.data.data(), part.data.size()) == CURLE_OK;
            if (ok && part.filename) ok = curl_mime_filename(p, part.filename->c_str()) == CURLE_OK;
            if (ok && part.content_type) ok = curl_mime_type(p, part.content_type->c_str()) == CURLE_OK;
        }
        if (ok) curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else if (request.method == "POST") {
        const std::string& body = request.body ? *request.body : std::string();
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // curl does not copy this data, so it points into the request, which outlives the
        // transfer, and not into the local string. The size set above lets the body contain zero
        // bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body ? request.body->data() : "");
    } else if (request.method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!ok) {
        outcome.error = builder_error();
        return outcome;
    }

    // Pausing needs both a way to ask for room and a way to be woken; with only one of them the
    // transfer runs straight through.
    t.pausable = handlers.has_room && handlers.wake;
    const CURLcode rc = t.pausable ? PausableTransfer::run(c, t.paused, *handlers.wake) : curl_easy_perform(c);
    outcome.head = t.head;
    // Every outcome holds a head or an error: a transfer that ended without a final head is a
    // failed send, whatever libcurl made of it.
    if (t.head && (rc == CURLE_OK || t.stopped)) return outcome;

    TransportError e;
    e.timeout = rc == CURLE_OPERATION_TIMEDOUT;
    // Only the caller's deadline itself counts as such: a connect or per-attempt time-out can
    // strike earlier even when the deadline set the whole-request limit.
    e.deadline = e.timeout && settings.deadline && Clock::now() + DEADLINE_SLACK >= *settings.deadline;
    e.connect = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY;
    if (t.head) {
        e.stage = TransportError::Stage::Body;
        e.text = std::string(BODY_ERROR);
    } else {
        e.stage = TransportError::Stage::Send;
        e.text = send_error_text(request.url.href());
    }
    // libcurl answers a head line longer than it keeps (CURL_MAX_HTTP_HEADER) with its code
    // for running out of memory.
    e.header_too_large = rc == CURLE_OUT_OF_MEMORY && !t.head;
    if (e.header_too_large) {
        e.causes.push_back("Too large response header line: over " + std::to_string(CURL_MAX_HTTP_HEADER) + " bytes");
    } else {
        // The transfer can end well for curl and still lack a head that counts as final, so that
        // case gets its own words.
        e.causes.push_back(rc == CURLE_OK ? "no final reply head" : curl_easy_strerror(rc));
    }
    if (errbuf[0] != '\0') e.causes.emplace_back(errbuf);
    if (!t.refused.empty()) e.causes.push_back(t.refused);
    long os_errno = 0;
    if (curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK && os_errno != 0) {
        e.causes.emplace_back(std::strerror(static_cast<int>(os_errno)));
    }
    outcome.error = std::move(e);
    return outcome;
}

WholeOutcome perform_whole(const ClientSettings& settings, const HttpRequest& request,
                           const std::function<bool(long)>& read_body_of) {
    WholeOutcome out;
    bool too_large = false;
    bool skip = false;
    StreamHandlers handlers;
    // A status whose body is not wanted ends the transfer here: the caller gets the head, an empty
    // body and no error.
    handlers.on_head = [&](const ReplyHead& head) {
        if (read_body_of && !read_body_of(head.status)) {
            skip = true;
            return false;
        }
        return true;
    };
    handlers.on_data = [&](std::string_view piece) {
        // Checked before appending, so the body never grows past the limit, though it may reach
        // it: with a limit of 10 and 8 bytes held, a piece of 2 fits and one of 3 stops the read.
        if (out.body.size() + piece.size() > settings.max_body_bytes) {
            too_large = true;
            return false;
        }
        out.body.append(piece);
        return true;
    };
    StreamOutcome s = perform_stream(settings, request, std::move(handlers));
    out.head = std::move(s.head);
    out.error = std::move(s.error);
    // perform_stream sees only a handler that stopped and reports no error, so the error is made
    // here. The part read so far stays in the body.
    if (too_large) {
        TransportError e;
        e.stage = TransportError::Stage::Body;
        e.text = body_too_large_text(settings.max_body_bytes);
        out.error = std::move(e);
    }
    if (skip) out.body.clear();
    return out;
}

}  // namespace quorvel::relay
