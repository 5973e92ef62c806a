/*
 * Runs one synchronous command on the calling thread: arguments are read from the call's JSON, the
 * command function is called, and its outcome becomes a resolve or reject on the call's responder.
 * Credential commands and engine commands take separate paths, since only the former need the
 * store. An argument that can not be read rejects the call before the command runs. Exceptions are
 * not caught here and pass to the caller.
 */
#include "bridge/sync_commands.hpp"

#include "commands/engine_commands.hpp"
#include "credentials/credential_commands.hpp"
#include "credentials/credential_messages.hpp"
#include "wire/args.hpp"
#include "wire/records.hpp"
#include "wire/texts.hpp"

namespace quorvel::bridge {

namespace {

// Reads a record argument, wrapping the reader's explanation in the invalid-arguments text.
template <class Reader>
auto read_record(const Json& args, std::string_view key, std::string_view command, Reader reader)
    -> decltype(reader(args)) {
    // The reader gets the value under the key, not the whole argument object, so a missing key has
    // to be reported before it runs.
    const Json* v = find_arg(args, key);
    if (!v) return std::unexpected(invalid_args_text(key, command, "missing required key"));
    auto r = reader(*v);
    if (!r) return std::unexpected(invalid_args_text(key, command, r.error()));
    return r;
}

// The void case has no value to read, so the choice is made at compile time; otherwise the last
// branch would not compile for it.
template <class T>
void answer(Responder& responder, const std::expected<T, std::string>& outcome) {
    if (!outcome) {
        responder.reject(outcome.error());
    } else if constexpr (std::is_void_v<T>) {
        responder.resolve_null();
    } else {
        responder.resolve(OrderedJson(*outcome));
    }
}

// Keeps three outcomes apart: a failure rejects, a present text resolves as that text, and an
// absent one resolves as null. The first star opens the expected, the second the optional.
void answer_optional_text(Responder& responder, const std::expected<std::optional<std::string>, std::string>& r) {
    if (!r) responder.reject(r.error());
    else if (*r) responder.resolve(OrderedJson(**r));
    else responder.resolve_null();
}

// A null result means the call has already been rejected, so the caller must return without
// answering again. The pointer is borrowed: services keeps ownership.
CredentialStore* store_of(const Services& services, Responder& responder) {
    if (!services.credentials) {
        responder.reject(credential_messages::store_unavailable("没有可用的凭据库"));
        return nullptr;
    }
    return services.credentials.get();
}

}  // namespace

void run_sync_command(CommandId id, Call& call, const Services& services) {
    // args and r refer into the call, which must therefore stay in place until this function
    // returns.
    const Json& args = call.args;
    Responder& r = call.responder;
    const std::string_view name = command_name(id);

    // Every credential command needs the store; the engine commands never do.
    CredentialStore* store = nullptr;
    if (is_credential_command(id)) {
        // Arguments are still read first, so a malformed call is told so even without a store.
        std::expected<std::string, std::string> provider{""};
        // The Weread commands take no provider. For them the blank value above remains and is not
        // passed on.
        if (id == CommandId::LlmKeyStatus || id == CommandId::LlmGetKey || id == CommandId::LlmSaveKey ||
            id == CommandId::LlmClearKey) {
            provider = read_text(args, "provider", name);
            if (!provider) return r.reject(provider.error());
        }
        std::expected<std::string, std::string> key{""};
        // Only the two save commands carry a key. The provider is read first, so when LlmSaveKey
        // lacks both arguments, the reject names "provider".
        if (id == CommandId::LlmSaveKey || id == CommandId::WereadSaveKey) {
            key = read_text(args, "apiKey", name);
            if (!key) return r.reject(key.error());
        }
        // The one store check for all cases below, which dereference the pointer without testing
        // it again.
        if (!(store = store_of(services, r))) return;
        switch (id) {
            case CommandId::LlmKeyStatus: return answer(r, commands::llm_key_status(*store, *provider));
            // Uses the optional form because having no key to return is a normal result here, not
            // an error.
            case CommandId::LlmGetKey: return answer_optional_text(r, commands::llm_get_key(*store, *provider));
            case CommandId::LlmSaveKey: return answer(r, commands::llm_save_key(*store, *provider, *key));
            case CommandId::LlmClearKey: return answer(r, commands::llm_clear_key(*store, *provider));
            case CommandId::WereadKeyStatus: return answer(r, commands::weread_key_status(*store));
            case CommandId::WereadSaveKey: return answer(r, commands::weread_save_key(*store, *key));
            case CommandId::WereadClearKey: return answer(r, commands::weread_clear_key(*store));
            default: break;
        }
        return;
    }

    switch (id) {
        case CommandId::ListThemes: {
            // Starts as an array so that an empty theme list is answered with [] and not null.
            OrderedJson list = OrderedJson::array();
            for (const auto& t : commands::list_themes()) list.push_back(to_wire(t));
            return r.resolve(list);
        }
        case CommandId::GetThemeDetail: {
            auto theme_id = read_text(args, "themeId", name);
            if (!theme_id) return r.reject(theme_id.error());
            auto meta = commands::get_theme_detail(*theme_id);
            // A theme without details is answered with null; a reject is kept for an unreadable
            // themeId.
            return meta ? r.resolve(to_wire(*meta)) : r.resolve_null();
        }
        case CommandId::GzhRender: {
            // The fields sit one level down, in a record under the key "args" within the call's
            // arguments, as for LumoraPlan below.
            auto a = read_record(args, "args", name, read_gzh_render_args);
            if (!a) return r.reject(a.error());
            // The report arrives through the callback, which resolves the call. The lambda holds
            // the responder by reference, so it must not be used after this function has returned.
            return commands::gzh_render(*a, [&](const OrderedJson& report) { r.resolve(report); });
        }
        case CommandId::GzhValidate: {
            auto html = read_text_view(args, "html", name);
            if (!html) return r.reject(html.error());
            return r.resolve(to_wire(commands::gzh_validate(*html)));
        }
        case CommandId::GzhWrapPreview: {
            // Arguments are read in turn and the first bad one ends the call: if both are missing,
            // the reject names "html".
            auto html = read_text_view(args, "html", name);
            if (!html) return r.reject(html.error());
            auto title = read_text_view(args, "title", name);
            if (!title) return r.reject(title.error());
            return r.resolve(OrderedJson(commands::gzh_wrap_preview(*html, *title)));
        }
        case CommandId::LumoraPlan: {
            auto a = read_record(args, "args", name, read_lumora_plan_args);
            if (!a) return r.reject(a.error());
            return r.resolve(to_wire(commands::lumora_plan(*a)));
        }
        default:
            // A network command never reaches here; answer rather than leave the call pending.
            return r.reject(unexpected_failure_text(std::string(name) + " 不是同步命令"));
    }
}

}  // namespace quorvel::bridge
