#include "page_call/transport.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include <gio/gunixfdlist.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include "wire/texts.hpp"
#include "page_call/carrier.hpp"
#include "page_call/envelope.hpp"
#include "page_call/page_script.hpp"

namespace quorvel::shell {

namespace {

// Adds the bytes of a string to the stream; the string is moved in, never copied.
void add_text(GMemoryInputStream* stream, std::string text) {
    if (text.empty()) return;
    auto* owned = new std::string(std::move(text));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    g_memory_input_stream_add_bytes(stream, bytes);
}

// Adds text that lives as long as the program.
void add_static(GMemoryInputStream* stream, std::string_view text) {
    if (text.empty()) return;
    g_autoptr(GBytes) bytes = g_bytes_new_static(text.data(), text.size());
    g_memory_input_stream_add_bytes(stream, bytes);
}

// The development build's page comes from the dev server, another origin than the app scheme:
// its calls are cross-origin requests, readable only with this header naming that origin.
std::string cross_origin_page;

// Answers one call request with the `size` bytes of `stream` (taken): the envelope with 200,
// or a refusal's text with its status. Main thread only.
void finish(WebKitURISchemeRequest* request, int status, GInputStream* stream, std::size_t size) {
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(status), nullptr);
    const char* type = status == 200 ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
    webkit_uri_scheme_response_set_content_type(answer, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    if (!cross_origin_page.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", cross_origin_page.c_str());
        soup_message_headers_append(headers, "Vary", "Origin");
        // The key header makes the development page's calls preflighted.
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", CALL_KEY_HEADER.data());
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}

void refuse(WebKitURISchemeRequest* request, Refusal refusal) {
    GInputStream* stream = g_memory_input_stream_new();
    const std::size_t size = refusal.text.size();
    add_text(G_MEMORY_INPUT_STREAM(stream), std::move(refusal.text));
    finish(request, refusal.status, stream, size);
}

void answer(WebKitURISchemeRequest* request, EnvelopeParts envelope) {
    GInputStream* stream = g_memory_input_stream_new();
    auto* memory = G_MEMORY_INPUT_STREAM(stream);
    const std::size_t size = envelope.head.size() + envelope.value.size() + envelope.tail.size();
    add_static(memory, envelope.head);
    add_text(memory, std::move(envelope.value));
    add_static(memory, envelope.tail);
    finish(request, 200, stream, size);
}

// One call in flight, answered exactly once with a status and bytes. Released on the main
// thread: the responder posts its last use there.
class PendingCall {
public:
    virtual ~PendingCall() = default;
    virtual void refuse(Refusal refusal) = 0;
    // Puts the reply in the form its path carries best; runs where the command answered
    // (a worker for threaded commands), not on the main loop.
    virtual void prepare(EnvelopeParts&) const {}
    virtual void answer(EnvelopeParts envelope) = 0;
};

// A call that came as a request of the application scheme.
class SchemeCall final : public PendingCall {
public:
    explicit SchemeCall(WebKitURISchemeRequest* r) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    ~SchemeCall() override { g_object_unref(request_); }
    SchemeCall(const SchemeCall&) = delete;
    SchemeCall& operator=(const SchemeCall&) = delete;
    void refuse(Refusal refusal) override { shell::refuse(request_, std::move(refusal)); }
    void answer(EnvelopeParts envelope) override { shell::answer(request_, std::move(envelope)); }

private:
    WebKitURISchemeRequest* request_;
};

// A call the web process extension carried; the reply's bytes go back in a memory file.
class CarriedCall final : public PendingCall {
public:
    explicit CarriedCall(WebKitUserMessage* m) : message_(WEBKIT_USER_MESSAGE(g_object_ref(m))) {}
    ~CarriedCall() override { g_object_unref(message_); }
    CarriedCall(const CarriedCall&) = delete;
    CarriedCall& operator=(const CarriedCall&) = delete;
    void refuse(Refusal refusal) override { send(refusal.status, {refusal.text}); }
    void prepare(EnvelopeParts& envelope) const override {
        if (std::optional<std::string> ascii = ascii_json(envelope.value)) envelope.value = std::move(*ascii);
    }
    void answer(EnvelopeParts envelope) override { send(200, {envelope.head, envelope.value, envelope.tail}); }

private:
    void send(int status, std::initializer_list<std::string_view> pieces) {
        std::size_t size = 0;
        for (std::string_view piece : pieces) size += piece.size();
        std::expected<int, std::string> file = memory_file(pieces);
        GUnixFDList* fds = g_unix_fd_list_new();
        gint handle = -1;
        if (file) {
            handle = g_unix_fd_list_append(fds, *file, nullptr);
            close(*file);
        }
        if (handle < 0) {
            // The page sees a failed call; the reason stays in the host.
            g_warning("a call's reply could not be handed over: %s", file ? "descriptor" : file.error().c_str());
            status = 500;
            size = 0;
        }
        GVariant* parameters =
            g_variant_new(CARRIER_REPLY_TYPE, static_cast<guint32>(status), handle, static_cast<guint64>(size));
        WebKitUserMessage* reply = webkit_user_message_new_with_fd_list(CARRIER_CALL, parameters, fds);
        g_object_unref(fds);
        webkit_user_message_send_reply(message_, reply);  // takes a floating reply
    }

    WebKitUserMessage* message_;
};

// Receives the outcome of one event's script; the page has run its listeners (or the event
// was lost with the page) when this is called.
void on_event_run(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void()>> taken(static_cast<std::function<void()>*>(data));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    try {
        (*taken)();
    } catch (...) {
        // Nothing may leave a GLib callback.
    }
}

class MainLoopEvents final : public bridge::EventSink {
public:
    MainLoopEvents(PageEnd& page) : page_(page), queue_(page.queue) {}
    void emit(std::string_view name, const bridge::OrderedJson& payload) override { send(name, payload, nullptr); }
    void emit_tracked(std::string_view name, const bridge::OrderedJson& payload, std::function<void()> taken) override {
        send(name, payload, std::move(taken));
    }

private:
    void send(std::string_view name, const bridge::OrderedJson& payload, std::function<void()> taken) {
        std::string script;
        try {
            script = event_script(name, payload.dump(-1, ' ', false, bridge::OrderedJson::error_handler_t::replace));
        } catch (...) {
            if (taken) taken();
            return;
        }
        PageEnd* page = &page_;
        queue_->post([page, script = std::move(script), taken = std::move(taken)]() mutable {
            if (page->view == nullptr) {
                if (taken) taken();
                return;
            }
            GAsyncReadyCallback done = nullptr;
            std::function<void()>* held = nullptr;
            if (taken) {
                held = new std::function<void()>(std::move(taken));
                done = on_event_run;
            }
            webkit_web_view_evaluate_javascript(page->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, done, held);
        });
    }

    PageEnd& page_;
    std::shared_ptr<MainQueue> queue_;
};

// The envelope is written where the command answers (a worker for threaded commands); the
// main loop only hands its bytes to WebKit.
bridge::Responder responder_for(PageEnd& page, std::shared_ptr<PendingCall> pending) {
    std::shared_ptr<MainQueue> queue = page.queue;
    return bridge::Responder([queue, pending = std::move(pending)](bridge::Reply reply) mutable {
        EnvelopeParts envelope = reply_envelope_parts(std::move(reply));
        pending->prepare(envelope);
        queue->post([pending = std::move(pending), envelope = std::move(envelope)]() mutable {
            pending->answer(std::move(envelope));
        });
    });
}

// Answers every call exactly once: before the responder exists with a refusal, after it
// through the responder (which rejects by itself if it is dropped unanswered).
void run_call(PageEnd& page, std::shared_ptr<PendingCall> pending, std::string body) {
    PendingCall* call = pending.get();
    std::optional<bridge::Responder> responder;
    const auto fail = [&](const std::string& text) {
        if (!responder) {
            call->refuse(Refusal{500, text});
        } else if (!responder->answered()) {
            responder->reject(text);
        }
    };
    try {
        std::expected<PageMessage, std::string> msg = read_page_message(body, page.secret);
        std::string().swap(body);
        if (!msg) {
            call->refuse(message_refusal(std::move(msg.error())));
            return;
        }
        responder.emplace(responder_for(page, std::move(pending)));
        if (msg->too_deep) {
            responder->reject(bridge::invalid_args_text(
                "args", msg->command, "nested deeper than " + std::to_string(MAX_ARGS_DEPTH) + " levels"));
            return;
        }
        page.route(std::move(*msg), std::move(*responder));
    } catch (const std::exception& e) {
        fail(bridge::unexpected_failure_text(e.what()));
    } catch (...) {
        fail(bridge::internal_error_text());
    }
}

// Reads a call's body on the main loop, refusing it once it passes the limit. WebKit hands
// the body as a pollable stream over bytes it already holds: reading it without blocking
// takes the whole body in one turn of the main loop, where an asynchronous read would take
// a turn for every few kilobytes. A stream that has nothing yet is waited for, and one that
// cannot be polled is read asynchronously.
struct BodyRead {
    PageEnd* page;
    std::shared_ptr<PendingCall> pending;
    GInputStream* stream;
    std::string body;
    std::size_t filled = 0;
    ~BodyRead() { g_object_unref(stream); }
};

constexpr std::size_t FIRST_STEP = std::size_t{1} << 20;

void refuse_read(std::unique_ptr<BodyRead> read, const GError* error) {
    std::string text = "call refused: its body could not be read";
    if (error) text += std::string(": ") + error->message;
    read->pending->refuse(Refusal{400, std::move(text)});
}

void body_done(std::unique_ptr<BodyRead> read) {
    if (read->filled > MAX_CALL_BYTES) {
        read->pending->refuse(oversize_refusal());
        return;
    }
    read->body.resize(read->filled);
    run_call(*read->page, std::move(read->pending), std::move(read->body));
}

enum class Room { Made, Full, NoMemory };

// Makes room past what is filled, unless the body is already known to be too long: one
// byte past the limit is enough to know that.
Room make_room(BodyRead& read) noexcept {
    if (read.filled < read.body.size()) return Room::Made;
    if (read.filled > MAX_CALL_BYTES) return Room::Full;
    try {
        read.body.resize(read.filled == 0 ? FIRST_STEP : std::min(read.filled * 4, MAX_CALL_BYTES + 1));
    } catch (...) {
        return Room::NoMemory;
    }
    return Room::Made;
}

// Makes room for the next read; false when the read has been answered instead.
bool room_for_more(std::unique_ptr<BodyRead>& read) {
    switch (make_room(*read)) {
        case Room::Made: return true;
        case Room::Full: body_done(std::move(read)); return false;
        case Room::NoMemory: read->pending->refuse(Refusal{500, bridge::internal_error_text()}); return false;
    }
    return false;
}

void read_pollable(std::unique_ptr<BodyRead> read);

gboolean on_body_ready(GObject*, gpointer data) {
    read_pollable(std::unique_ptr<BodyRead>(static_cast<BodyRead*>(data)));
    return G_SOURCE_REMOVE;
}

void read_pollable(std::unique_ptr<BodyRead> read) {
    auto* pollable = G_POLLABLE_INPUT_STREAM(read->stream);
    for (;;) {
        if (!room_for_more(read)) return;
        g_autoptr(GError) error = nullptr;
        const gssize got = g_pollable_input_stream_read_nonblocking(pollable, read->body.data() + read->filled,
                                                                    read->body.size() - read->filled, nullptr, &error);
        if (got > 0) {
            read->filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) return body_done(std::move(read));
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            g_autoptr(GSource) source = g_pollable_input_stream_create_source(pollable, nullptr);
            g_source_set_callback(source, G_SOURCE_FUNC(on_body_ready), read.release(), nullptr);
            g_source_attach(source, nullptr);
            return;
        }
        refuse_read(std::move(read), error);
        return;
    }
}

void read_step(std::unique_ptr<BodyRead> read);

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    g_autoptr(GError) error = nullptr;
    gsize got = 0;
    if (!g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, &error)) {
        refuse_read(std::move(read), error);
        return;
    }
    // A read that fills less than the room it was given has reached the end.
    const bool ended = read->filled + got < read->body.size();
    read->filled += got;
    if (ended) return body_done(std::move(read));
    read_step(std::move(read));
}

void read_step(std::unique_ptr<BodyRead> read) {
    if (!room_for_more(read)) return;
    BodyRead* raw = read.release();
    g_input_stream_read_all_async(raw->stream, raw->body.data() + raw->filled, raw->body.size() - raw->filled,
                                  G_PRIORITY_DEFAULT, nullptr, on_body_read, raw);
}

void read_body(std::unique_ptr<BodyRead> read) {
    const bool pollable = G_IS_POLLABLE_INPUT_STREAM(read->stream) &&
                          g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(read->stream));
    if (pollable) {
        read_pollable(std::move(read));
    } else {
        read_step(std::move(read));
    }
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    const char* name = webkit_user_message_get_name(message);
    if (name == nullptr || std::string_view(name) != CARRIER_CALL) return FALSE;
    PageEnd& page = *static_cast<PageEnd*>(data);
    std::shared_ptr<PendingCall> pending;
    try {
        pending = std::make_shared<CarriedCall>(message);
        if (view != page.view) {
            pending->refuse(Refusal{403, std::string(REFUSED_TEXT)});
            return TRUE;
        }
        std::expected<std::string, Refusal> body = read_carried_call(
            webkit_user_message_get_parameters(message), webkit_user_message_get_fd_list(message), page.local_origin);
        if (!body) {
            pending->refuse(std::move(body.error()));
            return TRUE;
        }
        run_call(page, std::move(pending), std::move(*body));
    } catch (...) {
        if (pending) pending->refuse(Refusal{500, bridge::internal_error_text()});
    }
    return TRUE;
}

std::string program_path() {
    g_autofree gchar* target = g_file_read_link("/proc/self/exe", nullptr);
    return target ? target : "";
}

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

void install_transport(PageEnd& page) {
    keep_freed_memory();
    page.events = std::make_shared<MainLoopEvents>(page);
    if (page.local_origin != page.call_origin) {
        cross_origin_page = page.local_origin;
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(page.web_context);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(page.call_scheme).c_str());
    }
    add_top_frame_script(page, page_script(page.secret, page.local_origin, page.call_origin + std::string(CALL_PATH),
                                           page.draws_on_processor));
    const std::string extensions = carrier_directory(program_path());
    webkit_web_context_set_web_extensions_directory(page.web_context, extensions.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(page.web_context,
                                                                   g_variant_new_string(page.local_origin.c_str()));
}

void connect_carrier(PageEnd& page, WebKitWebView* view) {
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), &page);
}

void serve_call(PageEnd& page, WebKitURISchemeRequest* request) {
    try {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        if (!cross_origin_page.empty() && method != nullptr && std::string_view(method) == "OPTIONS" &&
            header(headers, "Origin") == std::optional<std::string_view>(cross_origin_page)) {
            finish(request, 204, g_memory_input_stream_new(), 0);
            return;
        }
        if (auto refusal = check_call_request(method ? method : "", header(headers, "Origin"),
                                              header(headers, "Referer"), page.local_origin)) {
            refuse(request, std::move(*refusal));
            return;
        }
        if (webkit_uri_scheme_request_get_web_view(request) != page.view) {
            refuse(request, Refusal{403, std::string(REFUSED_TEXT)});
            return;
        }
        if (auto refusal = check_call_key(header(headers, CALL_KEY_HEADER.data()), page.secret)) {
            refuse(request, std::move(*refusal));
            return;
        }
        std::shared_ptr<PendingCall> pending = std::make_shared<SchemeCall>(request);
        GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
        if (stream == nullptr) {
            run_call(page, std::move(pending), std::string());
            return;
        }
        read_body(std::unique_ptr<BodyRead>(new BodyRead{&page, std::move(pending), stream, std::string()}));
    } catch (...) {
        refuse(request, Refusal{500, bridge::internal_error_text()});
    }
}

void add_top_frame_script(PageEnd& page, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(page.content_manager, script);
    webkit_user_script_unref(script);
}

}  // namespace quorvel::shell
