// The file-system plugin: text-file read and write, only on paths picked in a dialog.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "wire/texts.hpp"
#include "quorvel/engine/text.hpp"
#include "shell/shell_args.hpp"
#include "shell/state.hpp"
#include "shell/text_file_io.hpp"

namespace quorvel::shell {

namespace {
// File work runs on a thread of its own: a slow disk, a large file or a FIFO at the picked path
// must not hold the window. The responder hands the answer back to the main loop.
void off_main_loop(bridge::Responder responder, std::function<void(bridge::Responder&)> work) {
    auto shared = std::make_shared<bridge::Responder>(std::move(responder));
    try {
        std::thread([shared, work = std::move(work)] {
            try {
                work(*shared);
            } catch (const std::exception& e) {
                shared->reject(bridge::unexpected_failure_text(e.what()));
            } catch (...) {
                shared->reject(bridge::internal_error_text());
            }
        }).detach();
    } catch (const std::exception& e) {
        shared->reject(bridge::task_start_failed_text(e.what()));
    }
}

void text_read(ShellCall& call) {
    auto path = text_arg(call, "path");
    if (!path) return;
    auto allowed = call.shell.picked.check(*path);
    if (!allowed) {
        call.responder.reject(allowed.error());
        return;
    }
    off_main_loop(std::move(call.responder), [file = *allowed, shown = *path](bridge::Responder& responder) {
        auto text = read_text_file(file);
        if (!text) {
            responder.reject(text.error());
        } else if (!engine::text::is_valid_utf8(*text)) {
            responder.reject("文件不是 UTF-8 文本: " + shown);
        } else {
            responder.resolve(*std::move(text));
        }
    });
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
    off_main_loop(std::move(call.responder),
                  [file = *allowed, contents = *std::move(contents)](bridge::Responder& responder) {
                      auto written = write_text_file(file, contents);
                      if (!written) responder.reject(written.error());
                      else responder.resolve_null();
                  });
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
