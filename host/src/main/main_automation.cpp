// The end-to-end build of the same program: a WebDriver session may drive its window, and a
// test may point the reading-service gateway at a local stand-in.
#include <cstdlib>
#include <utility>

#include "main/start.hpp"

int main() {
    quorvel::main::StartOptions options;
    if (const char* gateway = std::getenv("QUORVEL_TEST_WEREAD_GATEWAY"); gateway != nullptr) options.weread_gateway = gateway;
    return quorvel::main::start(quorvel::shell::RunMode::Automation, std::move(options));
}
