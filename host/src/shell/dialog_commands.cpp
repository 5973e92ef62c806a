// The dialog plugin: native open and save dialogs, and message boxes for the page's alerts and
// for the questions it asks before replacing something of the user's.
// A picked file joins the text-file scope for the rest of the run.
#include <cctype>
#include <memory>
#include <string>

#include "shell/message_text.hpp"
#include "shell/shell_args.hpp"
#include "shell/state.hpp"

namespace quorvel::shell {

namespace {
// What has to outlive the ShellCall while a dialog is open, because the response arrives from the
// main loop after the command has returned. It is allocated with new, passed as signal data and
// taken back by the response handler, which must therefore run only once per dialog. The shell is
// not owned and must outlive the dialog.
struct PendingDialog {
    bridge::Responder responder;
    ShellState* shell;
};

// "*.md" in either letter case, since GTK patterns are case-sensitive.
std::string any_case_pattern(const std::string& ext) {
    std::string out = "*.";
    for (const char c : ext) {
        // Bytes of a UTF-8 sequence can be negative as char, and std::isalpha is undefined for
        // such values.
        const auto ch = static_cast<unsigned char>(c);
        if (std::isalpha(ch)) {
            // Each letter becomes a set of its two cases, and digits pass through: "mp3" gives
            // "*.[mM][pP]3".
            out += '[';
            out += static_cast<char>(std::tolower(ch));
            out += static_cast<char>(std::toupper(ch));
            out += ']';
        } else if (ch == '[' || ch == ']' || ch == '*' || ch == '?') {
            // A glob character in the extension is matched by "any one character", so it cannot
            // act as a pattern: "a*b" gives "*.[aA]?[bB]".
            out += '?';
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilterArg>& filters) {
    for (const FileFilterArg& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& ext : f.extensions) {
            // A lone "*" must skip any_case_pattern, which would turn it into "*.?" and match only
            // names ending in a one-character extension.
            gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : any_case_pattern(ext).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Taking ownership first frees the record on every path below, the exception path included.
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    try {
        // The path is null when the dialog was cancelled, and also when the chosen file has no
        // local path. Both are answered with null.
        g_autofree gchar* path =
            response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
        if (path == nullptr) {
            pending->responder.resolve_null();
        } else {
            // The file joins the scope before the answer goes out, so the page cannot use the path
            // too early.
            pending->shell->picked.allow(path);
            pending->responder.resolve(std::string(path));
        }
    } catch (...) {
        // An exception must not travel up through GTK's C code, so it becomes a rejection here.
        pending->responder.reject("dialog failed");
    }
    // A native dialog is not owned by GTK's list of windows; this drops the reference that
    // file_dialog got when creating it.
    g_object_unref(dialog);
}

void file_dialog(ShellCall& call, GtkFileChooserAction action) {
    // All arguments are read before the dialog is created, so the early returns have nothing to
    // release.
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    auto filters = filters_arg(call);
    if (!filters) return;
    auto title = optional_text_arg(call, "title");
    if (!title) return;
    // The outer optional tells whether the argument could be read, the inner one whether the page
    // gave it.
    std::optional<std::optional<std::string>> default_path;
    if (save) {
        default_path = optional_text_arg(call, "defaultPath");
        if (!default_path) return;
    } else {
        const auto multiple = bool_arg(call, "multiple", false);
        if (!multiple) return;
        const auto directory = bool_arg(call, "directory", false);
        if (!directory) return;
        if (*multiple || *directory) {
            // The page only ever asks for one file; nothing else is offered.
            call.responder.reject("only single-file open dialogs are supported");
            return;
        }
    }
    const std::string heading = title->value_or(save ? "保存" : "打开");
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(heading.c_str(), call.shell.window, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    add_filters(chooser, *filters);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        const std::string wanted = default_path->value_or("");
        if (!wanted.empty()) {
            // "/tmp/notes/a.md" opens the folder "/tmp/notes" with "a.md" filled in. Anything else
            // is used only as the suggested name, and the folder is left to GTK.
            if (g_path_is_absolute(wanted.c_str())) {
                g_autofree gchar* dir = g_path_get_dirname(wanted.c_str());
                g_autofree gchar* base = g_path_get_basename(wanted.c_str());
                gtk_file_chooser_set_current_folder(chooser, dir);
                gtk_file_chooser_set_current_name(chooser, base);
            } else {
                gtk_file_chooser_set_current_name(chooser, wanted.c_str());
            }
        }
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The responder is moved out here, so nothing after this line may answer through the call.
    auto* pending = new PendingDialog{std::move(call.responder), &call.shell};
    g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void dialog_open(ShellCall& call) { file_dialog(call, GTK_FILE_CHOOSER_ACTION_OPEN); }
void dialog_save(ShellCall& call) { file_dialog(call, GTK_FILE_CHOOSER_ACTION_SAVE); }

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    // Read before the dialog is destroyed, since the mark is stored on the dialog itself.
    const bool asked = g_object_get_data(G_OBJECT(dialog), "quorvel-asks") != nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (asked) {
        pending->responder.resolve(bridge::OrderedJson(response == GTK_RESPONSE_OK));
    } else {
        pending->responder.resolve_null();
    }
}

// A message box for the page's alerts. Given a `cancelLabel` it becomes a question: an OK and a
// cancel button, answered true only for OK (closing the box or Escape is a cancel). The
// cancel button is then the default, so a stray Return replaces nothing.
void dialog_message(ShellCall& call) {
    auto text = text_arg(call, "message");
    if (!text) return;
    auto title = optional_text_arg(call, "title");
    if (!title) return;
    auto ok_label = optional_text_arg(call, "okLabel");
    if (!ok_label) return;
    auto cancel_label = optional_text_arg(call, "cancelLabel");
    if (!cancel_label) return;
    const bool asks = cancel_label->has_value();
    // GTK's own OK button is used only when the page gave neither label; otherwise it would appear
    // beside the buttons added below. The "%s" keeps percent signs in the page's text from being
    // read as format directives.
    GtkWidget* dialog = gtk_message_dialog_new(
        call.shell.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        asks || ok_label->has_value() ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", readable_message(*text).c_str());
    if (asks) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), cancel_label->value().c_str(), GTK_RESPONSE_CANCEL);
        // The value only has to be non-null. It tells on_message_response to answer true or false
        // instead of null.
        g_object_set_data(G_OBJECT(dialog), "quorvel-asks", GINT_TO_POINTER(1));
    }
    if (asks || ok_label->has_value())
        gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label->value_or("确定").c_str(), GTK_RESPONSE_OK);
    if (asks) gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    const std::string heading = title->value_or(std::string(call.shell.context->package.name));
    gtk_window_set_title(GTK_WINDOW(dialog), heading.c_str());
    auto* pending = new PendingDialog{std::move(call.responder), &call.shell};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
    gtk_widget_show(dialog);
}
}  // namespace

Plugin dialog_plugin() {
    return Plugin{"dialog",
                  {
                      {"dialog:open", dialog_open},
                      {"dialog:save", dialog_save},
                      {"dialog:message", dialog_message},
                  }};
}

}  // namespace quorvel::shell
