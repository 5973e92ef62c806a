#include "shell/transport.hpp"

#include <exception>
#include <utility>

#include "wire/texts.hpp"
#include "shell/capability.hpp"
#include "shell/envelope.hpp"
#include "shell/page_script.hpp"

namespace quorvel::shell {

namespace {

// One pending page call: the reply object WebKit gave us and the script context to make
// the answer's string value in. Released on the main thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(const std::string& text) {
        JSCValue* value = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    }
};

class MainLoopEvents final : public bridge::EventSink {
public:
    MainLoopEvents(ShellState& state) : state_(state), queue_(state.queue) {}
    void emit(std::string_view name, const bridge::OrderedJson& payload) override {
        std::string script;
        try {
            script = event_script(name, payload.dump(-1, ' ', false, bridge::OrderedJson::error_handler_t::replace));
        } catch (...) {
            return;
        }
        ShellState* state = &state_;
        queue_->post([state, script = std::move(script)] {
            if (state->view == nullptr) return;
            webkit_web_view_evaluate_javascript(state->view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
        });
    }

private:
    ShellState& state_;
    std::shared_ptr<MainQueue> queue_;
};

bridge::Responder responder_for(ShellState& state, std::shared_ptr<PendingReply> pending) {
    std::shared_ptr<MainQueue> queue = state.queue;
    return bridge::Responder([queue, pending = std::move(pending)](bridge::Reply reply) {
        std::string text = reply_envelope(reply);
        queue->post([pending, text = std::move(text)] { pending->answer(text); });
    });
}

void run_shell_command(ShellState& state, PageMessage msg, bridge::Responder responder) {
    for (const Plugin& plugin : state.builder.plugins) {
        for (const ShellCommandEntry& entry : plugin.commands) {
            if (entry.name == msg.command) {
                ShellCall call{std::move(msg.command), std::move(msg.args), std::move(responder), state};
                entry.run(call);
                return;
            }
        }
    }
    responder.reject(bridge::command_not_found_text(msg.command));
}

void route(ShellState& state, PageMessage msg, bridge::Responder responder) {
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

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    try {
        if (!jsc_value_is_string(value)) {
            webkit_script_message_reply_return_error_message(reply, std::string(REFUSED_TEXT).c_str());
            return TRUE;
        }
        gchar* raw = jsc_value_to_string(value);
        std::expected<PageMessage, std::string> msg = read_page_message(raw ? raw : "", state.secret);
        g_free(raw);
        if (!msg) {
            webkit_script_message_reply_return_error_message(reply, msg.error().c_str());
            return TRUE;
        }
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        bridge::Responder responder = responder_for(state, std::move(pending));
        if (msg->too_deep) {
            responder.reject(bridge::invalid_args_text(
                "args", msg->command, "nested deeper than " + std::to_string(MAX_ARGS_DEPTH) + " levels"));
            return TRUE;
        }
        route(state, std::move(*msg), std::move(responder));
    } catch (const std::exception& e) {
        webkit_script_message_reply_return_error_message(reply, bridge::unexpected_failure_text(e.what()).c_str());
    } catch (...) {
        webkit_script_message_reply_return_error_message(reply, bridge::internal_error_text().c_str());
    }
    return TRUE;
}

}  // namespace

void install_transport(ShellState& state) {
    state.events = std::make_shared<MainLoopEvents>(state);
    const std::string name(MESSAGE_HANDLER);
    webkit_user_content_manager_register_script_message_handler_with_reply(state.content_manager, name.c_str(),
                                                                           nullptr);
    g_signal_connect(state.content_manager, ("script-message-with-reply-received::" + name).c_str(),
                     G_CALLBACK(on_message), &state);
    add_top_frame_script(state, page_script(state.secret));
}

void add_top_frame_script(ShellState& state, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(state.content_manager, script);
    webkit_user_script_unref(script);
}

}  // namespace quorvel::shell
