// The file-system plugin: text-file read and write, only on paths picked in a dialog.
#include <string>

#include "shell/shell_args.hpp"
#include "shell/state.hpp"

namespace quorvel::shell {

namespace {
std::string error_text(GError* error) {
    std::string out = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return out;
}

void text_read(ShellCall& call) {
    auto path = text_arg(call, "path");
    if (!path) return;
    auto allowed = call.shell.picked.check(*path);
    if (!allowed) {
        call.responder.reject(allowed.error());
        return;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(allowed->c_str(), &contents, &length, &error)) {
        call.responder.reject(error_text(error));
        return;
    }
    const bool valid = g_utf8_validate_len(contents, length, nullptr);
    std::string text(contents, length);
    g_free(contents);
    if (!valid) {
        call.responder.reject("文件不是 UTF-8 文本: " + *path);
        return;
    }
    call.responder.resolve(text);
}

void text_write(ShellCall& call) {
    auto path = text_arg(call, "path");
    if (!path) return;
    auto contents = text_arg(call, "contents");
    if (!contents) return;
    auto allowed = call.shell.picked.check(*path);
    if (!allowed) {
        call.responder.reject(allowed.error());
        return;
    }
    GError* error = nullptr;
    if (!g_file_set_contents(allowed->c_str(), contents->data(), static_cast<gssize>(contents->size()), &error)) {
        call.responder.reject(error_text(error));
        return;
    }
    call.responder.resolve_null();
}
}  // namespace

Plugin text_file_plugin() {
    return Plugin{"text_file",
                  {
                      {"text_file:read", text_read},
                      {"text_file:write", text_write},
                  }};
}

}  // namespace quorvel::shell
