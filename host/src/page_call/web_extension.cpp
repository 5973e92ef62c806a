// The program's web process extension: gives the top frame of the page's own origin one
// function that carries a call's text to the host and its reply back (see carrier.hpp).
// Nothing is offered to other frames or other origins.
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include "page_call/carrier_names.hpp"
#include "page_call/memory_file.hpp"
#include "page_call/navigation_rules.hpp"

namespace {

using quorvel::shell::CARRIER_CALL;
using quorvel::shell::CARRIER_CALL_TYPE;
using quorvel::shell::CARRIER_GLOBAL;
using quorvel::shell::CARRIER_REPLY_TYPE;

WebKitWebExtension* extension = nullptr;
std::string page_origin;

bool on_page_origin(const char* uri) { return uri != nullptr && quorvel::shell::is_page_document(uri, page_origin); }

// One call waiting for its reply: the page's callback and the context it lives in.
struct Waiting {
    JSCValue* callback;
    JSCContext* context;
    explicit Waiting(JSCValue* f)
        : callback(JSC_VALUE(g_object_ref(f))), context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(f)))) {}
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    ~Waiting() {
        g_object_unref(callback);
        g_object_unref(context);
    }
};

void answer(Waiting& waiting, guint status, std::string text) {
    // The string is built from a copy: the text may go once it is made.
    g_autoptr(GBytes) bytes = g_bytes_new_static(text.data(), text.size());
    g_autoptr(JSCValue) reply = jsc_value_new_string_from_bytes(waiting.context, bytes);
    g_autoptr(JSCValue) result =
        jsc_value_function_call(waiting.callback, G_TYPE_UINT, status, JSC_TYPE_VALUE, reply, G_TYPE_NONE);
    jsc_context_clear_exception(waiting.context);
}

void take_reply(GObject* source, GAsyncResult* result, std::unique_ptr<Waiting> waiting) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (reply == nullptr) {
        std::string text = "call failed: ";
        text += error ? error->message : "no reply";
        answer(*waiting, 500, std::move(text));
        return;
    }
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    guint status = 500;
    std::string text;
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(CARRIER_REPLY_TYPE))) {
        gint32 handle = -1;
        guint64 length = 0;
        g_variant_get(parameters, CARRIER_REPLY_TYPE, &status, &handle, &length);
        GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
        if (handle >= 0 && fds != nullptr && handle < g_unix_fd_list_get_length(fds)) {
            const int fd = g_unix_fd_list_get(fds, handle, nullptr);
            if (fd < 0 || !quorvel::shell::read_memory_file(fd, length, text)) {
                status = 500;
                text = "call failed: its reply could not be read";
            }
            if (fd >= 0) close(fd);
        }
    }
    answer(*waiting, status, std::move(text));
}

// No exception leaves a callback of WebKit's; only running out of memory can throw here.
void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
    try {
        take_reply(source, result, std::move(waiting));
    } catch (...) {
    }
}

// The UTF-8 bytes of the call's text, given as JavaScript strings one after another.
class CallText {
public:
    CallText(JSCValue* const* pieces, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            GBytes* bytes = jsc_value_to_string_as_bytes(pieces[i]);
            held_.push_back(bytes);
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            pieces_.emplace_back(data ? data : "", size);
            size_ += size;
        }
    }
    CallText(const CallText&) = delete;
    CallText& operator=(const CallText&) = delete;
    ~CallText() {
        for (GBytes* bytes : held_) g_bytes_unref(bytes);
    }
    std::span<const std::string_view> pieces() const { return pieces_; }
    std::size_t size() const { return size_; }

private:
    std::vector<GBytes*> held_;
    std::vector<std::string_view> pieces_;
    std::size_t size_ = 0;
};

// The call's pieces are all strings and its last argument is a function.
bool is_call(GPtrArray* args) {
    if (args->len < 2 || !jsc_value_is_function(static_cast<JSCValue*>(args->pdata[args->len - 1]))) return false;
    for (guint i = 0; i + 1 < args->len; ++i) {
        if (!jsc_value_is_string(static_cast<JSCValue*>(args->pdata[i]))) return false;
    }
    return true;
}

void send_call(GPtrArray* args, gpointer data) {
    const guint64 page_id = GPOINTER_TO_SIZE(data);
    if (!is_call(args)) return;
    auto* callback = static_cast<JSCValue*>(args->pdata[args->len - 1]);
    auto waiting = std::make_unique<Waiting>(callback);
    WebKitWebPage* page = webkit_web_extension_get_page(extension, page_id);
    if (page == nullptr) {
        answer(*waiting, 500, "call failed: the page is gone");
        return;
    }
    // The host checks the document, as it checks a request's Referer.
    const char* document = webkit_web_page_get_uri(page);
    if (document == nullptr) document = "";
    std::size_t size = 0;
    std::expected<int, std::string> file = [&] {
        const CallText text(reinterpret_cast<JSCValue* const*>(args->pdata), args->len - 1);
        size = text.size();
        return quorvel::shell::memory_file(text.pieces());
    }();
    if (!file) {
        answer(*waiting, 500, "call failed: " + file.error());
        return;
    }
    g_autoptr(GUnixFDList) fds = g_unix_fd_list_new();
    const gint handle = g_unix_fd_list_append(fds, *file, nullptr);
    close(*file);
    if (handle < 0) {
        answer(*waiting, 500, "call failed: its body could not be handed over");
        return;
    }
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        CARRIER_CALL, g_variant_new(CARRIER_CALL_TYPE, document, handle, static_cast<guint64>(size)), fds);
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, waiting.release());
}

// send(piece..., callback): the call's text is the pieces one after another;
// callback(status, replyText) runs once the host has answered.
void send(GPtrArray* args, gpointer data) {
    try {
        send_call(args, data);
    } catch (...) {
    }
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame) || !on_page_origin(webkit_frame_get_uri(frame))) return;
    g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
    g_autoptr(JSCValue) function = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(send), GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE);
    jsc_context_set_value(context, CARRIER_GLOBAL, function);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* ext,
                                                                               const GVariant* data) {
    auto* value = const_cast<GVariant*>(data);
    if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return;
    extension = ext;
    page_origin = g_variant_get_string(value, nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
