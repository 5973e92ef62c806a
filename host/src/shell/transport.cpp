/*
 * Carries the page's calls to commands, and replies and events back to the page. A request is
 * checked on arrival, its body is read in asynchronous steps, and the parsed message goes either
 * to a shell plugin or to the builder's invoke handler. Replies and events may be put into text on
 * another thread, but they reach WebKit through the main queue. The queue, secret, origin, web
 * context and content manager must be set in the state before the transport is installed, and the
 * state must outlive the reads and queued events, which hold plain pointers to it.
 */
#include "shell/transport.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <libsoup/soup.h>

#include "wire/texts.hpp"
#include "shell/capability.hpp"
#include "shell/envelope.hpp"
#include "shell/page_script.hpp"

namespace quorvel::shell {

namespace {

// The reply bytes in a stream WebKit reads from; the text is moved in, never copied.
GInputStream* stream_of(std::string text, gsize& size) {
    auto* owned = new std::string(std::move(text));
    // The size comes from the heap string, since `text` has been moved from. That string must live
    // as long as the bytes, so the free function deletes it when the stream drops the last
    // reference.
    size = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
}

// Answers one call request: the envelope with 200, or a refusal's text with its status.
// Main thread only.
// The development build's page comes from the dev server, another origin than the app scheme:
// its calls are cross-origin requests, readable only with this header naming that origin.
std::string cross_origin_page;

void finish(WebKitURISchemeRequest* request, int status, std::string body) {
    gsize size = 0;
    GInputStream* stream = stream_of(std::move(body), size);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(status), nullptr);
    const char* type = status == 200 ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
    webkit_uri_scheme_response_set_content_type(answer, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // Set for refusals as well as replies, so that a cross-origin page can read why its call
    // failed.
    if (!cross_origin_page.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", cross_origin_page.c_str());
        soup_message_headers_append(headers, "Vary", "Origin");
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}

void refuse(WebKitURISchemeRequest* request, Refusal refusal) {
    finish(request, refusal.status, std::move(refusal.text));
}

// One call in flight: the request WebKit handed us, held until it is answered. Released on
// the main thread: the responder posts its last use there.
struct PendingCall {
    WebKitURISchemeRequest* request;
    explicit PendingCall(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    ~PendingCall() { g_object_unref(request); }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
};

// Sends events to the page as scripts. The text is built on the emitting thread, and just the
// evaluation is posted to the main loop. The queue is copied from the state at construction, so it
// has to exist by then.
class MainLoopEvents final : public bridge::EventSink {
public:
    MainLoopEvents(ShellState& state) : state_(state), queue_(state.queue) {}
    void emit(std::string_view name, const bridge::OrderedJson& payload) override {
        std::string script;
        try {
            // The replace handler swaps invalid UTF-8 for the replacement character; the default
            // handler would throw and the event would be lost.
            script = event_script(name, payload.dump(-1, ' ', false, bridge::OrderedJson::error_handler_t::replace));
        } catch (...) {
            return;
        }
        ShellState* state = &state_;
        queue_->post([state, script = std::move(script)] {
            // Checked when the closure runs, not when it is posted, because the view may go away
            // in between; the event is then dropped.
            if (state->view == nullptr) return;
            webkit_web_view_evaluate_javascript(state->view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
        });
    }

private:
    ShellState& state_;
    std::shared_ptr<MainQueue> queue_;
};

// The envelope is written where the command answers (a worker for threaded commands); the
// main loop only hands its bytes to WebKit.
bridge::Responder responder_for(ShellState& state, std::shared_ptr<PendingCall> pending) {
    std::shared_ptr<MainQueue> queue = state.queue;
    // Works once: the held request moves out of this closure into the posted one, so it is
    // answered and let go on the main loop, whichever thread replies.
    return bridge::Responder([queue, pending = std::move(pending)](bridge::Reply reply) mutable {
        std::string text = reply_envelope(reply);
        queue->post([pending = std::move(pending), text = std::move(text)]() mutable {
            finish(pending->request, 200, std::move(text));
        });
    });
}

void run_shell_command(ShellState& state, PageMessage msg, bridge::Responder responder) {
    for (const Plugin& plugin : state.builder.plugins) {
        for (const ShellCommandEntry& entry : plugin.commands) {
            if (entry.name == msg.command) {
                // The message is moved from only after a match, so the rejection below the loops
                // can still name the command. The command may move the responder out of `call` and
                // answer later from another thread, as the text-file commands do.
                ShellCall call{std::move(msg.command), std::move(msg.args), std::move(responder), state};
                entry.run(call);
                return;
            }
        }
    }
    responder.reject(bridge::command_not_found_text(msg.command));
}

void route(ShellState& state, PageMessage msg, bridge::Responder responder) {
    // Judged by the address the view shows now, not the one it started with, so a view that has
    // navigated elsewhere loses the non-shell commands. For shell commands the result is one input
    // to the capability check.
    const bool local = state.view != nullptr && state.is_local_origin(webkit_web_view_get_uri(state.view));
    if (is_shell_command(msg.command)) {
        if (auto granted = check_capability(msg.command, MAIN_WINDOW_LABEL, local); !granted) {
            responder.reject(granted.error());
            return;
        }
        run_shell_command(state, std::move(msg), std::move(responder));
        return;
    }
    if (!local) {
        responder.reject(not_allowed_text(msg.command));
        return;
    }
    bridge::Call call{std::move(msg.command), std::move(msg.args), std::move(responder), state.events};
    if (!state.builder.invoke_handler || !state.builder.invoke_handler(std::move(call))) {
        call.responder.reject(bridge::command_not_found_text(call.name));
    }
}

// Answers every call exactly once: before the responder exists with a refusal, after it
// through the responder (which rejects by itself if it is dropped unanswered).
void run_call(ShellState& state, std::shared_ptr<PendingCall> pending, std::string body) {
    WebKitURISchemeRequest* request = pending->request;
    std::optional<bridge::Responder> responder;
    // Once the responder is set, the request must no longer be refused directly, as that could
    // answer it twice. The optional keeps its value even after its content is moved into route, so
    // a later exception takes the second branch.
    const auto fail = [&](const std::string& text) {
        if (!responder) {
            refuse(request, Refusal{500, text});
        } else if (!responder->answered()) {
            responder->reject(text);
        }
    };
    try {
        std::expected<PageMessage, std::string> msg = read_page_message(body, state.secret);
        // Swapping with an empty string frees the buffer now, where clear() could keep a large
        // body allocated while the command runs. Nothing in `msg` may therefore point into `body`.
        std::string().swap(body);
        if (!msg) {
            refuse(request, message_refusal(std::move(msg.error())));
            return;
        }
        responder.emplace(responder_for(state, std::move(pending)));
        // The message itself was accepted, so the rejection goes through the responder and the
        // page gets an ordinary reply envelope with status 200, not a refusal.
        if (msg->too_deep) {
            responder->reject(bridge::invalid_args_text(
                "args", msg->command, "nested deeper than " + std::to_string(MAX_ARGS_DEPTH) + " levels"));
            return;
        }
        route(state, std::move(*msg), std::move(*responder));
    } catch (const std::exception& e) {
        fail(bridge::unexpected_failure_text(e.what()));
    } catch (...) {
        fail(bridge::internal_error_text());
    }
}

// Reads a call's body on the main loop, refusing it once it passes the limit. Each step
// fills the room it asks for unless the body ends first, so most calls take one step.
struct BodyRead {
    // One object lives through all steps of a read, owned by whichever function is running or,
    // between steps, by the pending GLib operation. `filled` counts the bytes received;
    // body.size() is the room asked for, and the two agree only when a step was filled completely.
    ShellState* state;
    std::shared_ptr<PendingCall> pending;
    GInputStream* stream;
    std::string body;
    std::size_t filled = 0;
    ~BodyRead() { g_object_unref(stream); }
};

constexpr std::size_t FIRST_STEP = std::size_t{1} << 20;

void read_step(BodyRead* read);

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership back from GLib, so each early return frees the read, its stream and its hold
    // on the request.
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    GError* error = nullptr;
    gsize got = 0;
    if (!g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, &error)) {
        std::string text = "call refused: its body could not be read";
        if (error) {
            text += std::string(": ") + error->message;
            g_error_free(error);
        }
        refuse(read->pending->request, Refusal{400, std::move(text)});
        return;
    }
    // read_all falls short only at the end of the stream. A 300-byte body gives 300 < 1048576 and
    // ends in the first step; one of exactly 1 MiB fills the room and, if within the limit, needs
    // another step that reads 0 bytes.
    const bool ended = read->filled + got < read->body.size();
    read->filled += got;
    // Tested before `ended`, so a body that finishes just past the limit is refused too. It also
    // stops the growth: room is capped at one byte over the limit, and filling that always lands
    // here.
    if (read->filled > MAX_CALL_BYTES) {
        refuse(read->pending->request, oversize_refusal());
        return;
    }
    if (ended) {
        read->body.resize(read->filled);
        run_call(*read->state, std::move(read->pending), std::move(read->body));
        return;
    }
    read_step(read.release());
}

// Takes ownership of `read` and passes it to the callback. Room starts at 1 MiB and then becomes
// four times what has arrived, up to the cap. Resizing can move the buffer, so it happens only
// between reads, and the body must stay untouched until the callback runs.
void read_step(BodyRead* read) {
    // One byte past the limit is enough to know the body is too long.
    const std::size_t size = read->filled == 0 ? FIRST_STEP : std::min(read->filled * 4, MAX_CALL_BYTES + 1);
    // A failed allocation must not throw through the GLib callback that may have led here, so it
    // is answered and the read is freed.
    try {
        read->body.resize(size);
    } catch (...) {
        refuse(read->pending->request, Refusal{500, bridge::internal_error_text()});
        delete read;
        return;
    }
    g_input_stream_read_all_async(read->stream, read->body.data() + read->filled, size - read->filled,
                                  G_PRIORITY_DEFAULT, nullptr, on_body_read, read);
}

// Keeps an absent header apart from an empty one. The view points into the headers' own memory and
// must not outlive them.
std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

void install_transport(ShellState& state) {
    state.events = std::make_shared<MainLoopEvents>(state);
    // When the page has another origin than the app scheme, WebKit must treat the scheme as
    // CORS-enabled, or it would block the page's calls before they arrive.
    if (state.local_origin != APP_ORIGIN) {
        cross_origin_page = state.local_origin;
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(state.web_context);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(APP_SCHEME).c_str());
    }
    // User scripts take effect in documents loaded afterwards, so this has to run before the page
    // is loaded. The secret placed in the script is the one read_page_message is given for each
    // call.
    add_top_frame_script(state, page_script(state.secret, state.local_origin, std::string(APP_ORIGIN) + std::string(CALL_PATH)));
}

void serve_call(ShellState& state, WebKitURISchemeRequest* request) {
    try {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        if (auto refusal = check_call_request(method ? method : "", header(headers, "Origin"), header(headers, "Referer"),
                                              state.local_origin)) {
            refuse(request, std::move(*refusal));
            return;
        }
        // Origin headers do not tell which view is asking, so a request from any other view is
        // refused here, before its body is read.
        if (webkit_uri_scheme_request_get_web_view(request) != state.view) {
            refuse(request, Refusal{403, std::string(REFUSED_TEXT)});
            return;
        }
        auto pending = std::make_shared<PendingCall>(request);
        GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
        // A call without a body still goes through run_call, where the message reader decides on
        // the empty text.
        if (stream == nullptr) {
            run_call(state, std::move(pending), std::string());
            return;
        }
        read_step(new BodyRead{&state, std::move(pending), stream, std::string()});
    } catch (...) {
        refuse(request, Refusal{500, bridge::internal_error_text()});
    }
}

void add_top_frame_script(ShellState& state, const std::string& source) {
    // Document start puts the script ahead of the page's own, and top frame keeps it, with the
    // secret it may carry, out of embedded frames. The manager holds its own reference, so the
    // local one is dropped.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(state.content_manager, script);
    webkit_user_script_unref(script);
}

}  // namespace quorvel::shell
