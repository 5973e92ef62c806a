// Against a real Secret Service (run through scripts/with-services): the key commands write
// items that another process (secret-tool) sees, and read items that it wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bridge/dispatcher.hpp"
#include "credentials/secret_store.hpp"
#include "credentials/credential_messages.hpp"
#include "wire/reply_capture.hpp"

// POSIX leaves this declaration to the program; the last test copies the environment from it for
// its child process.
extern char** environ;

namespace quorvel::bridge {
namespace {

using test::ReplyCapture;
using test::rejection_text;

const std::string WEREAD_KEY = std::string(credential_messages::WEREAD_KEY_PREFIX) + "it-key-1";

// Sends one command through the dispatcher and returns its reply. The count is checked as soon as
// invoke_handler returns, so a command that answered later, twice or not at all would fail here.
Reply send(const Services& services, std::string name, Json args) {
    ReplyCapture cap;
    EXPECT_TRUE(invoke_handler(Call{std::move(name), std::move(args), Responder(cap.sink()), nullptr}, services));
    EXPECT_EQ(cap.count(), 1u);
    return cap.only();
}

struct Lookup {
    // The exit code of the command, or -1 if it could not be started or did not exit normally.
    int status;
    std::string out;
};

// secret-tool prints the secret without a newline and exits 1 when there is no item.
Lookup secret_tool_lookup(const std::string& account) {
    std::string cmd = "secret-tool lookup service quorvel account " + account + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    std::string out;
    char buf[256];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives a wait status, not an exit code, so it has to be decoded. A shell that cannot
    // find secret-tool exits with 127, which keeps a missing tool apart from the 1 that means no
    // item.
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Writes an item from outside the program. The secret goes in through standard input with no
// newline added, so the item holds exactly the given bytes, blanks included.
bool secret_tool_store(const std::string& account, const std::string& secret) {
    std::string cmd = "secret-tool store --label=it service quorvel account " + account;
    FILE* p = popen(cmd.c_str(), "w");
    if (!p) return false;
    fwrite(secret.data(), 1, secret.size(), p);
    // Closing the pipe is what ends the input for secret-tool; pclose then waits for it, so the
    // item is in place when this returns true.
    return pclose(p) == 0;
}

class SecretStoreIt : public ::testing::Test {
protected:
    // The keyring outlives a test, so each one first clears the two accounts that most of them
    // use. Clearing an absent item succeeds, which makes this work on a new keyring too. The
    // deepseek and custom items are removed by the tests that create them.
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing runs without a bus.
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "needs a session bus with an unlocked keyring: run through scripts/with-services";
        services_ = Services{make_secret_store(), {}};
        send(services_, "llm_clear_key", Json{{"provider", "openai"}});
        send(services_, "weread_clear_key", Json::object());
    }
    Services services_;
};

TEST_F(SecretStoreIt, LlmKeySavedHereIsSeenByAnotherProcess) {
    EXPECT_EQ(send(services_, "llm_key_status", Json{{"provider", "openai"}}).json, "false");
    EXPECT_EQ(secret_tool_lookup("llm-key-openai").status, 1);

    Reply saved = send(services_, "llm_save_key", Json{{"provider", "openai"}, {"apiKey", "  sk-it-密钥-1\t"}});
    ASSERT_TRUE(saved.ok) << saved.json;
    Lookup seen = secret_tool_lookup("llm-key-openai");
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.out, "sk-it-密钥-1");
    EXPECT_EQ(send(services_, "llm_key_status", Json{{"provider", "openai"}}).json, "true");
    // The reply is compared as JSON text, hence the quotes inside the expected string; a missing
    // key comes back as a bare null.
    EXPECT_EQ(send(services_, "llm_get_key", Json{{"provider", "openai"}}).json, "\"sk-it-密钥-1\"");

    // A second save replaces the one item.
    ASSERT_TRUE(send(services_, "llm_save_key", Json{{"provider", "openai"}, {"apiKey", "sk-it-2"}}).ok);
    EXPECT_EQ(secret_tool_lookup("llm-key-openai").out, "sk-it-2");

    EXPECT_EQ(send(services_, "llm_clear_key", Json{{"provider", "openai"}}).json, "null");
    EXPECT_EQ(secret_tool_lookup("llm-key-openai").status, 1);
    // The second clear finds no item and still answers null.
    EXPECT_EQ(send(services_, "llm_clear_key", Json{{"provider", "openai"}}).json, "null");
    EXPECT_EQ(send(services_, "llm_get_key", Json{{"provider", "openai"}}).json, "null");
}

// Repeats the unit tests' rule for foreign items on a real keyring: padding is returned as it is,
// and a blank item reads as no key.
TEST_F(SecretStoreIt, ItemsWrittenByAnotherProcessAreRead) {
    ASSERT_TRUE(secret_tool_store("llm-key-openai", " from-outside "));
    EXPECT_EQ(send(services_, "llm_get_key", Json{{"provider", "openai"}}).json, "\" from-outside \"");
    ASSERT_TRUE(secret_tool_store("llm-key-openai", " \t "));
    EXPECT_EQ(send(services_, "llm_key_status", Json{{"provider", "openai"}}).json, "false");
    EXPECT_EQ(send(services_, "llm_get_key", Json{{"provider", "openai"}}).json, "null");
}

TEST_F(SecretStoreIt, ProvidersHaveSeparateItems) {
    ASSERT_TRUE(send(services_, "llm_save_key", Json{{"provider", "openai"}, {"apiKey", "k-openai"}}).ok);
    ASSERT_TRUE(send(services_, "llm_save_key", Json{{"provider", "deepseek"}, {"apiKey", "k-deepseek"}}).ok);
    EXPECT_EQ(secret_tool_lookup("llm-key-deepseek").out, "k-deepseek");
    EXPECT_EQ(secret_tool_lookup("llm-key-openai").out, "k-openai");
    // Checks that clearing one provider spares the other, and also removes the item that SetUp
    // does not clear.
    ASSERT_TRUE(send(services_, "llm_clear_key", Json{{"provider", "deepseek"}}).ok);
    EXPECT_EQ(secret_tool_lookup("llm-key-deepseek").status, 1);
    EXPECT_EQ(secret_tool_lookup("llm-key-openai").out, "k-openai");
}

TEST_F(SecretStoreIt, WereadKeyRoundTrip) {
    EXPECT_EQ(send(services_, "weread_key_status", Json::object()).json, "false");
    Reply saved = send(services_, "weread_save_key", Json{{"apiKey", " " + WEREAD_KEY + " "}});
    ASSERT_TRUE(saved.ok) << saved.json;
    EXPECT_EQ(secret_tool_lookup("weread-api-key").out, WEREAD_KEY);
    EXPECT_EQ(send(services_, "weread_key_status", Json::object()).json, "true");
    // The relay reads the same entry.
    auto direct = services_.credentials->get(WEREAD_ACCOUNT);
    ASSERT_TRUE(direct);
    EXPECT_EQ(*direct, WEREAD_KEY);
    EXPECT_EQ(send(services_, "weread_clear_key", Json::object()).json, "null");
    EXPECT_EQ(secret_tool_lookup("weread-api-key").status, 1);
    // At store level a missing item is a NotFound error; the status command is what turns it into
    // false.
    EXPECT_EQ(services_.credentials->get(WEREAD_ACCOUNT).error().kind, StoreError::NotFound);
}

TEST_F(SecretStoreIt, RefusedKeysWriteNothing) {
    EXPECT_FALSE(send(services_, "llm_save_key", Json{{"provider", "openai"}, {"apiKey", "sk\r\nX: y"}}).ok);
    EXPECT_FALSE(send(services_, "llm_save_key", Json{{"provider", "openai"}, {"apiKey", "   "}}).ok);
    EXPECT_FALSE(send(services_, "weread_save_key", Json{{"apiKey", "nope-1234"}}).ok);
    // SetUp removed both items, so exit code 1 here shows that none of the three refused saves
    // wrote anything.
    EXPECT_EQ(secret_tool_lookup("llm-key-openai").status, 1);
    EXPECT_EQ(secret_tool_lookup("weread-api-key").status, 1);
}

// Four threads do five rounds each, 20 writes and 20 reads on one account through a single shared
// store. The value read is not compared, because another thread may have written between a
// thread's set and its get.
TEST_F(SecretStoreIt, StoreIsSafeFromSeveralThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since the loop goes on changing its own copy
        // while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                auto r = services_.credentials->set("llm-key-custom", "v" + std::to_string(t));
                // The streamed text is evaluated only when the check fails, so error() is not
                // called on a success.
                EXPECT_TRUE(r) << r.error().text;
                auto g = services_.credentials->get("llm-key-custom");
                EXPECT_TRUE(g) << g.error().text;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(services_.credentials->remove("llm-key-custom"));
}

// ---- no Secret Service reachable ----

struct Expect {
    const char* command;
    const char* args;
    // The fixed start of the message; what follows is the store's own text, which the test does
    // not pin down.
    const char* prefix;
};

// These are the read, save and delete messages, not the one for a store that cannot be opened:
// with no service the failure appears at the first operation on the entry. @KEY@ stands for
// WEREAD_KEY, which is built at run time and cannot be part of a literal.
const Expect NO_SERVICE[] = {
    {"llm_key_status", R"({"provider":"openai"})", "无法读取 openai 凭据: "},
    {"llm_get_key", R"({"provider":"openai"})", "无法读取 openai 凭据: "},
    {"llm_save_key", R"({"provider":"openai","apiKey":"sk-1"})", "无法保存 openai 凭据: "},
    {"llm_clear_key", R"({"provider":"openai"})", "无法删除 openai 凭据: "},
    {"weread_key_status", R"({})", "无法读取微信读书凭据: "},
    {"weread_save_key", R"({"apiKey":"@KEY@"})", "无法保存微信读书凭据: "},
    {"weread_clear_key", R"({})", "无法删除微信读书凭据: "},
};

// Set only in the child's environment, where it makes the test take the child's half instead of
// spawning again.
constexpr const char* CHILD_MARK = "QUORVEL_NO_SECRET_SERVICE_CHILD";

// The child's half: its bus address leads nowhere.
void every_command_answers_its_message() {
    Services services{make_secret_store(), {}};
    for (const Expect& e : NO_SERVICE) {
        std::string args = e.args;
        // Replaces the 5 characters of the placeholder before the text is parsed as JSON.
        if (auto at = args.find("@KEY@"); at != std::string::npos) args.replace(at, 5, WEREAD_KEY);
        Reply r = send(services, e.command, Json::parse(args));
        ASSERT_FALSE(r.ok) << e.command << " " << r.json;
        std::string text = rejection_text(r);
        EXPECT_TRUE(text.starts_with(e.prefix)) << text;
        // Both sizes are in bytes; a message no longer than its prefix would have lost the cause.
        EXPECT_GT(text.size(), std::string_view(e.prefix).size()) << "the store's own text is missing: " << text;
        std::cout << e.command << " -> " << text << "\n";
    }
}

// Runs itself again in a child process whose session bus cannot be reached, so that no
// connection of this process is reused.
TEST(NoSecretService, EveryCommandAnswersWithTheStoresErrorAndNothingHangs) {
    // Has to come before the spawn, or each child would start another one.
    if (std::getenv(CHILD_MARK)) return every_command_answers_its_message();
    std::string log = testing::TempDir() + "/no_secret_service.log";
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        // The inherited address is left out so that the one added below is the only entry of that
        // name.
        if (std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) continue;
        env_text.emplace_back(*e);
    }
    env_text.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvel-test-bus");
    env_text.emplace_back(std::string(CHILD_MARK) + "=1");
    std::vector<char*> envp;
    // Pointers are taken only once env_text is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe = "/proc/self/exe";
    // Must match this test's suite and name; after a rename the child would run no test at all.
    std::string filter = "--gtest_filter=NoSecretService.EveryCommandAnswersWithTheStoresErrorAndNothingHangs";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so standard output already points to the log
    // when standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // A generous bound that only catches a hang; a healthy run takes a fraction of a second.
    int status = 0;
    bool done = false;
    // 600 polls 100 ms apart give about 60 seconds. With WNOHANG, waitpid returns 0 while the
    // child runs and its pid once it has ended.
    for (int i = 0; i < 600 && !done; ++i) {
        done = waitpid(pid, &status, WNOHANG) == pid;
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!done) {
        kill(pid, SIGKILL);
        // Collects the killed child so that no zombie is left and the log is no longer being
        // written when it is read.
        waitpid(pid, &status, 0);
    }
    std::ifstream in(log);
    std::stringstream output;
    output << in.rdbuf();
    // Checked before the exit status, so that a killed child is reported as a hang and not as an
    // ordinary failure.
    ASSERT_TRUE(done) << "the key commands hung without a Secret Service\n" << output.str();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.str();
    // gtest also exits with 0 when the filter matches nothing, so the summary line is needed to
    // prove that the one test ran.
    EXPECT_NE(output.str().find("[  PASSED  ] 1 test"), std::string::npos) << output.str();
    std::cout << output.str();
}

}  // namespace
}  // namespace quorvel::bridge
