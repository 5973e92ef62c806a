// Turning away a name that is no command must not allocate: this executable counts every
// allocation made on the testing thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "bridge/command_table.hpp"
#include "bridge/dispatcher.hpp"

namespace {
thread_local bool g_counting = false;
thread_local long g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// GCC sees free() paired with this file's own operator new and warns; the pairing is ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quorvel::bridge {
namespace {

long allocations_during(auto&& f) {
    g_allocations = 0;
    g_counting = true;
    f();
    g_counting = false;
    return g_allocations;
}

TEST(NoAllocation, CountingWorks) {
    EXPECT_GT(allocations_during([] {
                  std::vector<int> v(4, 1);
                  EXPECT_EQ(v.size(), 4u);
              }),
              0);
}

TEST(NoAllocation, NonCommandsAreTurnedAwayWithoutAllocating) {
    Services services{};
    std::vector<Call> calls;
    for (const char* name : {"", "x", "list_theme", "LIST_THEMES", "plugin:dialog|open", "gzh_render_",
                             "payment_create_orders", "a much longer name that is no command at all"}) {
        calls.push_back(Call{name, Json{{"provider", "openai"}}, Responder(), nullptr});
    }
    for (auto& call : calls) {
        bool handled = true;
        EXPECT_EQ(allocations_during([&] { handled = invoke_handler(std::move(call), services); }), 0) << call.name;
        EXPECT_FALSE(handled);
    }
}

TEST(NoAllocation, MatchingCommandNamesDoesNotAllocate) {
    for (const char* name : {"list_themes", "payment_get_order", "image_style_transfer"}) {
        std::optional<CommandId> id;
        EXPECT_EQ(allocations_during([&] { id = match_command(name); }), 0) << name;
        EXPECT_TRUE(id);
    }
}

}  // namespace
}  // namespace quorvel::bridge
