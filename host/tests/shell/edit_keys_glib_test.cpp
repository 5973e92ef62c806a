// Which key presses the shell turns into undo and redo.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "shell/edit_keys.hpp"

using quorvel::shell::edit_key;
using quorvel::shell::EditKey;

// Control must be held, and Shift turns Z from undo into redo. Alt and Super make it another
// combination, while the lock keys and mouse buttons, which GDK reports in the same state bits,
// must not matter.
TEST(EditKeys, UndoAndRedoCombinations) {
    struct Case {
        std::string_view what;
        guint keyval, state;
        std::optional<EditKey> want;
    };
    // Caps Lock gives the capital key value without Shift, so redo has to be read from the Shift
    // bit, not from the letter. Super can show up as its own bit or as Mod4, and either one rules
    // the key out.
    const Case cases[] = {
        {"Ctrl+Z", GDK_KEY_z, GDK_CONTROL_MASK, EditKey::Undo},
        {"Ctrl+Z with Caps Lock", GDK_KEY_Z, GDK_CONTROL_MASK | GDK_LOCK_MASK, EditKey::Undo},
        {"Ctrl+Z with Num Lock", GDK_KEY_z, GDK_CONTROL_MASK | GDK_MOD2_MASK, EditKey::Undo},
        {"Ctrl+Shift+Z", GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK, EditKey::Redo},
        {"Ctrl+Y", GDK_KEY_y, GDK_CONTROL_MASK, EditKey::Redo},
        {"Z alone types", GDK_KEY_z, 0, std::nullopt},
        {"Shift+Z types", GDK_KEY_Z, GDK_SHIFT_MASK, std::nullopt},
        {"Ctrl+Alt+Z is another key", GDK_KEY_z, GDK_CONTROL_MASK | GDK_MOD1_MASK, std::nullopt},
        {"Ctrl+Super+Z is another key", GDK_KEY_z, GDK_CONTROL_MASK | GDK_SUPER_MASK, std::nullopt},
        {"Ctrl+Z with the Super key as X reports it (Mod4)", GDK_KEY_z, GDK_CONTROL_MASK | GDK_MOD4_MASK, std::nullopt},
        {"Ctrl+Z with a mouse button held", GDK_KEY_z, GDK_CONTROL_MASK | GDK_BUTTON1_MASK, EditKey::Undo},
        {"Ctrl+Shift+Y is another key", GDK_KEY_Y, GDK_CONTROL_MASK | GDK_SHIFT_MASK, std::nullopt},
        {"Ctrl+X cuts, as the page does", GDK_KEY_x, GDK_CONTROL_MASK, std::nullopt},
    };
    // Names the failing row, as all rows share this one assertion.
    for (const Case& c : cases) EXPECT_EQ(edit_key(c.keyval, c.state), c.want) << c.what;
}
