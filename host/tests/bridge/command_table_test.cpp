/*
 * Checks command name matching against a hand-written list that pairs each name with whether it is
 * a network command. The tests walk that list to show that names map to distinct ids and back,
 * that just the key commands count as credential commands, and that altered or foreign names match
 * nothing.
 */
#include <gtest/gtest.h>

#include <set>

#include "bridge/command_table.hpp"

namespace quorvel::bridge {
namespace {

struct Row {
    const char* name;
    bool network;
};

// A command added to the program needs a row here too, or the comparison with COMMAND_COUNT fails.
const Row ROWS[] = {
    {"list_themes", false},      {"get_theme_detail", false},    {"gzh_render", false},
    {"gzh_validate", false},     {"gzh_wrap_preview", false},    {"lumora_plan", false},
    {"llm_key_status", false},   {"llm_get_key", false},         {"llm_save_key", false},
    {"llm_clear_key", false},    {"weread_key_status", false},   {"weread_save_key", false},
    {"weread_clear_key", false}, {"llm_stream", true},           {"llm_call", true},
    {"weread_call", true},       {"image_generate", true},       {"image_style_transfer", true},
    {"fetch_text", true},        {"payment_create_order", true}, {"payment_get_order", true},
};

TEST(CommandTable, EveryNameMatchesItself) {
    std::set<CommandId> seen;
    for (const Row& row : ROWS) {
        auto id = match_command(row.name);
        ASSERT_TRUE(id) << row.name;
        EXPECT_EQ(command_name(*id), row.name);
        EXPECT_EQ(is_network_command(*id), row.network) << row.name;
        seen.insert(*id);
    }
    // The set drops duplicates, so a full count also proves that no two names share an id.
    EXPECT_EQ(seen.size(), COMMAND_COUNT);
}

TEST(CommandTable, CredentialCommandsAreTheKeyCommands) {
    std::set<std::string_view> credential;
    for (const Row& row : ROWS) {
        // Dereferencing without a check relies on each row matching, which EveryNameMatchesItself
        // asserts.
        if (is_credential_command(*match_command(row.name))) credential.insert(row.name);
    }
    EXPECT_EQ(credential, (std::set<std::string_view>{"llm_key_status", "llm_get_key", "llm_save_key", "llm_clear_key",
                                                      "weread_key_status", "weread_save_key", "weread_clear_key"}));
}

TEST(CommandTable, NearMissesAreTurnedAway) {
    for (const Row& row : ROWS) {
        const std::string name = row.name;
        std::string upper = name;
        // Holds for rows that start with a lower-case ASCII letter: "list_themes" becomes
        // "List_themes".
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        // Same-length and one-off variants, such as "xlm_call" and "llm_cal" for "llm_call". The
        // one with a trailing zero byte catches a match that stops where a C string would end.
        for (const std::string& miss : {upper, name + "_", name + " ", " " + name, name.substr(0, name.size() - 1),
                                        name + std::string(1, '\0'), "x" + name.substr(1)}) {
            EXPECT_FALSE(match_command(miss)) << "'" << miss << "'";
        }
    }
}

TEST(CommandTable, OtherNamesAreTurnedAway) {
    for (const char* name :
         {"", "a", "llm_cal", "LIST_THEMES", "list-themes", "listThemes", "plugin:dialog|open", "payment_create_order_",
          "image_style_transfer2", "gzh_render\n", "lumora", "llm_callllllllllllllllllllllllllll"}) {
        EXPECT_FALSE(match_command(name)) << name;
    }
}

}  // namespace
}  // namespace quorvel::bridge
