#pragma once
// Our small window shell: a builder with plugins and an invoke handler, and the run that
// opens window "main" over GTK and WebKitGTK and serves the page until it closes.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/call.hpp"
#include "shell/context.hpp"

namespace quorvel::shell {

struct ShellState;

// One call of a shell command ("family:command"), on the main thread. The command answers
// `responder` exactly once, now or later.
struct ShellCall {
    std::string name;
    bridge::Json args;
    bridge::Responder responder;
    ShellState& shell;
};

using ShellCommand = void (*)(ShellCall& call);

struct ShellCommandEntry {
    std::string_view name;
    ShellCommand run;
};

struct Plugin {
    std::string_view name;
    std::vector<ShellCommandEntry> commands;
};

// Receives every program command; false when it does not know the name (the call is left
// untouched and the shell rejects it).
using InvokeHandler = std::function<bool(bridge::Call&&)>;

struct Builder {
    std::vector<Plugin> plugins;  // the core families first, then registered plugins in order
    InvokeHandler invoke_handler;
    // Desktops here have no application menu bar of the macOS kind, so the default menu
    // adds nothing visible; the switch stays for the configuration's sake.
    bool default_menu = true;
    // A top-frame script installed only in RunMode::Automation (end-to-end settings).
    std::string automation_script;
};

enum class RunMode {
    Product,
    Automation,  // the end-to-end build: WebDriver may drive the window
};

Builder default_builder();  // application information and window commands
Plugin dialog_plugin();     // open, save, message
Plugin text_file_plugin();  // read and write on picked paths
Plugin clipboard_plugin();  // the article as rich HTML with a plain-text twin

// Opens the window and runs the main loop until it closes. Fails with a text when the
// display or the web view can not be set up.
std::expected<void, std::string> run(Builder builder, const AppContext& context, RunMode mode);

}  // namespace quorvel::shell
