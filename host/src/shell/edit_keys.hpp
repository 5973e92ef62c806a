#pragma once
// Undo and redo keys for the page's text fields. WebKitGTK binds no key to its undo stack (a
// desktop program is expected to offer undo through its own menu), so the shell gives
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y to it, for the keys the page leaves unhandled.
#include <optional>

#include <webkit2/webkit2.h>

namespace quorvel::shell {

enum class EditKey { Undo, Redo };

// The edit a key press asks for, if any: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo. Other
// modifiers (Alt, Super) make it some other key; Caps Lock and Num Lock do not count.
std::optional<EditKey> edit_key(guint keyval, guint state);

// Runs the undo and redo keys on `view`'s editing commands once the page has had the key and
// left it alone (a page that handles Ctrl+Z itself keeps it).
void connect_edit_keys(WebKitWebView* view);

}  // namespace quorvel::shell
