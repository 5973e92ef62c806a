/*
 * Runs the commands that save, read, report and clear API keys against a FakeStore, whose items,
 * call counters and injected errors the tests read or set directly. A save is followed through
 * trimming, the refusal checks, the write and a read-back compare, and a refused key must leave
 * the write counter at zero. Status and get are then expected to treat a missing or blank item as
 * no key. Store failures go through one parameterized table that pairs an injected error with a
 * command and the exact message it answers.
 */
#include <gtest/gtest.h>

#include "credentials/credential_commands.hpp"
#include "credentials/credential_entry.hpp"
#include "credentials/credential_messages.hpp"
#include "wire/fake_store.hpp"

namespace quorvel::commands {
namespace {

using test::FakeStore;
using test::other_error;
namespace msg = credential_messages;

// The prefix plus a short tail, because the prefix alone is refused by the format rule.
const std::string WEREAD_KEY = std::string(msg::WEREAD_KEY_PREFIX) + "abc123";

// The ids are matched byte for byte: a different case, a stray space or newline, or the full
// account name in place of the id is refused by all four commands.
TEST(KeyProviders, ExactlyTheThirteenIds) {
    FakeStore store;
    for (auto id : SUPPORTED_KEY_PROVIDERS) {
        ASSERT_TRUE(llm_save_key(store, id, "k-" + std::string(id))) << id;
        EXPECT_EQ(store.items.at("llm-key-" + std::string(id)), "k-" + std::string(id));
    }
    // Thirteen items also proves that no two providers share an account.
    EXPECT_EQ(store.items.size(), 13u);
    for (const char* id : {"OpenAI", "OLLAMA", "", "openai ", " openai", "llm-key-openai", "gemini", "ollama\n"}) {
        EXPECT_EQ(llm_key_status(store, id).error(), "不支持该服务商") << id;
        EXPECT_EQ(llm_get_key(store, id).error(), "不支持该服务商") << id;
        EXPECT_EQ(llm_save_key(store, id, "sk-1").error(), "不支持该服务商") << id;
        EXPECT_EQ(llm_clear_key(store, id).error(), "不支持该服务商") << id;
    }
    // Still 13 after the loop of refusals, so those saves stopped before the write, and the
    // refused clears never reached the store's remove.
    EXPECT_EQ(store.sets, 13);
    EXPECT_EQ(store.removes, 0);
}

TEST(LlmKeys, SaveTrimsThenStatusAndGetSeeIt) {
    FakeStore store;
    EXPECT_EQ(llm_key_status(store, "openai"), false);
    EXPECT_EQ(llm_get_key(store, "openai").value(), std::optional<std::string>{});
    // U+3000, the ideographic space, is trimmed along with the ASCII blanks, so trimming has to
    // work on characters and not on single bytes.
    ASSERT_TRUE(llm_save_key(store, "openai", " \t\u3000sk-live-1 \n"));
    EXPECT_EQ(store.items.at("llm-key-openai"), "sk-live-1");
    EXPECT_EQ(llm_key_status(store, "openai"), true);
    EXPECT_EQ(llm_get_key(store, "openai").value(), std::optional<std::string>{"sk-live-1"});
}

TEST(LlmKeys, SaveReplacesAnEarlierKey) {
    FakeStore store;
    ASSERT_TRUE(llm_save_key(store, "deepseek", "one"));
    ASSERT_TRUE(llm_save_key(store, "deepseek", "two"));
    EXPECT_EQ(llm_get_key(store, "deepseek").value(), std::optional<std::string>{"two"});
}

// Puts values straight into the store, past the trimming that a save does. A blank item counts as
// no key, but a padded one comes back with its spaces: reading checks for blankness without
// altering the value.
TEST(LlmKeys, ItemsWrittenElsewhere) {
    FakeStore store;
    store.items["llm-key-openai"] = " \t ";
    EXPECT_EQ(llm_key_status(store, "openai"), false);
    EXPECT_EQ(llm_get_key(store, "openai").value(), std::optional<std::string>{});
    store.items["llm-key-openai"] = " padded ";
    EXPECT_EQ(llm_key_status(store, "openai"), true);
    EXPECT_EQ(llm_get_key(store, "openai").value(), std::optional<std::string>{" padded "});
}

// With both a blank key and an unknown provider, the answer is the one about the key. Swapping the
// two checks would change the message for "Nope".
TEST(LlmKeys, BlankKeyComesBeforeTheProviderCheck) {
    FakeStore store;
    for (const char* key : {"", " ", " \t\r\n", "\u3000\u00a0"}) {
        EXPECT_EQ(llm_save_key(store, "openai", key).error(), "API Key 不能为空");
        EXPECT_EQ(llm_save_key(store, "Nope", key).error(), "API Key 不能为空");
    }
    EXPECT_EQ(store.sets, 0);
}

TEST(LlmKeys, ControlCharactersAreRefusedBeforeAnythingIsWritten) {
    FakeStore store;
    // The explicit length 9 (4 + 1 + 4 bytes) carries the NUL and the tail into the string;
    // without it the constructor would stop at the NUL and leave a valid "sk-1". The control
    // characters sit inside the key or at its end, and the last two cases show that 0x7f and 0x01
    // count as well as line breaks.
    for (std::string key :
         {std::string("sk-1\r\nX-Evil: 1"), std::string("sk\n1"), std::string("sk-1\0tail", 9), std::string("sk\t1"),
          std::string("sk\x1b[0m"), std::string("sk\x7f"), std::string("sk\x01")}) {
        EXPECT_EQ(llm_save_key(store, "openai", key).error(), msg::CONTROL_CHARACTER) << key;
        // The prefix is put in front so that the key meets the format rule and the control
        // character is what gets it refused.
        EXPECT_EQ(weread_save_key(store, std::string(msg::WEREAD_KEY_PREFIX) + key).error(), msg::CONTROL_CHARACTER)
            << key;
    }
    EXPECT_EQ(store.sets, 0);
    EXPECT_TRUE(store.items.empty());
}

TEST(LlmKeys, NonAsciiKeysAreKept) {
    FakeStore store;
    // In UTF-8 these characters contain bytes such as 0x86 and 0x92, which a bytewise check for
    // control codes above 0x7f would wrongly refuse.
    ASSERT_TRUE(llm_save_key(store, "custom", "密钥\u00e9-1"));
    EXPECT_EQ(store.items.at("llm-key-custom"), "密钥\u00e9-1");
}

TEST(LlmKeys, ClearSucceedsWhetherOrNotAnythingIsStored) {
    FakeStore store;
    EXPECT_TRUE(llm_clear_key(store, "openai"));
    ASSERT_TRUE(llm_save_key(store, "openai", "k"));
    EXPECT_TRUE(llm_clear_key(store, "openai"));
    EXPECT_TRUE(llm_clear_key(store, "openai"));
    EXPECT_TRUE(store.items.empty());
    EXPECT_EQ(llm_key_status(store, "openai"), false);
}

// Every store failure, with the message the command answers.
struct StoreFailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // Runs on a fresh store before the command and sets up the one fault under test.
    std::function<void(FakeStore&)> inject;
    std::function<std::expected<void, std::string>(FakeStore&)> run;  // the outcome, value dropped
    const char* expected;
};

// Status and get return different value types; reducing both to success or error lets them share
// one function type with save and clear.
template <class T>
std::expected<void, std::string> drop(std::expected<T, std::string> r) {
    if (!r) return std::unexpected(r.error());
    return {};
}

// Builds the table from a few fault and command lambdas. They capture nothing, so they can be
// copied into the cases and outlive this function.
std::vector<StoreFailureCase> failure_cases() {
    auto open = [](FakeStore& s) { s.open_error = other_error("keyring locked"); };
    auto get = [](FakeStore& s) { s.get_error = other_error("bus gone"); };
    // A missing item is normal for status and get, but straight after a write it means the save
    // did not take, so the read-back has to report it as an error.
    auto get_missing = [](FakeStore& s) { s.get_error = bridge::StoreError{bridge::StoreError::NotFound, "no entry"}; };
    auto set = [](FakeStore& s) { s.set_error = other_error("disk full"); };
    auto remove = [](FakeStore& s) { s.remove_error = other_error("denied"); };
    // Changes the value on its way into the store: " sk-1 " is trimmed to "sk-1", stored as
    // "sk-1x", and the read-back no longer matches.
    auto mangle = [](FakeStore& s) { s.mangle = [](std::string v) { return v + "x"; }; };
    auto status = [](FakeStore& s) { return drop(llm_key_status(s, "openai")); };
    auto get_key = [](FakeStore& s) { return drop(llm_get_key(s, "openai")); };
    auto save = [](FakeStore& s) { return llm_save_key(s, "openai", " sk-1 "); };
    auto clear = [](FakeStore& s) { return llm_clear_key(s, "openai"); };
    auto w_status = [](FakeStore& s) { return drop(weread_key_status(s)); };
    auto w_save = [](FakeStore& s) { return weread_save_key(s, WEREAD_KEY); };
    auto w_clear = [](FakeStore& s) { return weread_clear_key(s); };
    // The same get fault gives two messages: a plain read reports that it could not read, while a
    // save has already written and reports that the read-back failed.
    return {
        {"StatusOpen", open, status, "无法访问系统凭据库: keyring locked"},
        {"GetOpen", open, get_key, "无法访问系统凭据库: keyring locked"},
        {"SaveOpen", open, save, "无法访问系统凭据库: keyring locked"},
        {"ClearOpen", open, clear, "无法访问系统凭据库: keyring locked"},
        {"StatusRead", get, status, "无法读取 openai 凭据: bus gone"},
        {"GetRead", get, get_key, "无法读取 openai 凭据: bus gone"},
        {"SaveWrite", set, save, "无法保存 openai 凭据: disk full"},
        {"SaveReadBack", get, save, "openai 凭据保存后无法读取: bus gone"},
        {"SaveReadBackMissing", get_missing, save, "openai 凭据保存后无法读取: no entry"},
        {"SaveMismatch", mangle, save, "openai 凭据保存校验失败"},
        {"ClearDelete", remove, clear, "无法删除 openai 凭据: denied"},
        {"WereadStatusOpen", open, w_status, "无法访问系统凭据库: keyring locked"},
        {"WereadSaveOpen", open, w_save, "无法访问系统凭据库: keyring locked"},
        {"WereadClearOpen", open, w_clear, "无法访问系统凭据库: keyring locked"},
        {"WereadStatusRead", get, w_status, "无法读取微信读书凭据: bus gone"},
        {"WereadSaveWrite", set, w_save, "无法保存微信读书凭据: disk full"},
        {"WereadSaveReadBack", get, w_save, "微信读书凭据保存后无法读取: bus gone"},
        {"WereadSaveReadBackMissing", get_missing, w_save, "微信读书凭据保存后无法读取: no entry"},
        {"WereadSaveMismatch", mangle, w_save, "微信读书凭据保存校验失败"},
        {"WereadClearDelete", remove, w_clear, "无法删除微信读书凭据: denied"},
    };
}

class StoreFailure : public ::testing::TestWithParam<StoreFailureCase> {};

TEST_P(StoreFailure, AnswersItsMessage) {
    FakeStore store;
    GetParam().inject(store);
    auto r = GetParam().run(store);
    // Must be fatal, since error() may not be called on a result that holds success.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), GetParam().expected);
}

// The last argument names each case after its name field, giving for example
// Cases/StoreFailure.AnswersItsMessage/SaveOpen instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, StoreFailure, ::testing::ValuesIn(failure_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A failed compare does not roll back: the command answers an error, yet the altered "kx" stays in
// the store.
TEST(LlmKeys, MismatchLeavesTheWrittenValue) {
    FakeStore store;
    store.mangle = [](std::string v) { return v + "x"; };
    ASSERT_FALSE(llm_save_key(store, "openai", "k"));
    EXPECT_EQ(store.items.at("llm-key-openai"), "kx");
}

TEST(LlmKeys, ProviderTextInMessagesIsAsSent) {
    FakeStore store;
    store.get_error = other_error("e");
    EXPECT_EQ(llm_key_status(store, "siliconflow").error(), "无法读取 siliconflow 凭据: e");
}

TEST(WereadKey, FormatRule) {
    const std::string prefix(msg::WEREAD_KEY_PREFIX);
    FakeStore store;
    // Blank input gets the format message here, not the blank-key message of the LLM commands. The
    // padded prefix is trimmed down to the bare prefix and refused for having no tail, and "x" in
    // front shows that the prefix must come first.
    for (std::string key : {std::string(""), std::string("   "), prefix, " " + prefix + " ", std::string("abcd1234"),
                            "x" + prefix + "1"}) {
        EXPECT_EQ(weread_save_key(store, key).error(), msg::weread_key_format()) << key;
    }
    EXPECT_EQ(store.sets, 0);
    ASSERT_TRUE(weread_save_key(store, "\t" + prefix + "Z \n"));
    EXPECT_EQ(store.items.at("weread-api-key"), prefix + "Z");
    EXPECT_EQ(weread_key_status(store), true);
}

TEST(WereadKey, FormatMessageNamesThePrefix) {
    const std::string text = msg::weread_key_format();
    EXPECT_TRUE(text.starts_with("API Key ")) << text;
    EXPECT_NE(text.find(msg::WEREAD_KEY_PREFIX), std::string::npos) << text;
}

TEST(WereadKey, StatusAndClear) {
    FakeStore store;
    EXPECT_EQ(weread_key_status(store), false);
    // Blank by the same Unicode rule as for LLM keys, although an item does exist.
    store.items["weread-api-key"] = "\u3000 ";
    EXPECT_EQ(weread_key_status(store), false);
    ASSERT_TRUE(weread_save_key(store, WEREAD_KEY));
    EXPECT_EQ(weread_key_status(store), true);
    EXPECT_TRUE(weread_clear_key(store));
    EXPECT_TRUE(weread_clear_key(store));
    EXPECT_EQ(weread_key_status(store), false);
}

// An entry ties an account name to the store. The one for weread is taken before the save and
// still reads the new key, so it looks the value up at get() and holds no earlier copy.
TEST(KeyEntries, AccountsAndSharedEntryForTheRelay) {
    FakeStore store;
    auto llm = llm_key_entry(store, "anthropic");
    ASSERT_TRUE(llm);
    EXPECT_EQ(llm->account, "llm-key-anthropic");
    auto weread = weread_key_entry(store);
    ASSERT_TRUE(weread);
    EXPECT_EQ(weread->account, "weread-api-key");
    ASSERT_TRUE(weread_save_key(store, WEREAD_KEY));
    EXPECT_EQ(weread->get(), WEREAD_KEY);
}

}  // namespace
}  // namespace quorvel::commands
