// The end-to-end build of the same program: a WebDriver session may drive its window, and the
// tests may point the reading-service gateway and the page's payment service at local
// stand-ins. The product never reads these variables.
#include <cstdlib>
#include <utility>

#include "main/start.hpp"
#include "page_call/page_script.hpp"

int main() {
    quorvel::main::StartOptions options;
    if (const char* gateway = std::getenv("QUORVEL_TEST_WEREAD_GATEWAY"); gateway != nullptr)
        options.weread_gateway = gateway;
    if (const char* url = std::getenv("QUORVEL_TEST_PAYMENT_BASE_URL"); url != nullptr && *url != '\0') {
        options.automation_script = quorvel::shell::automation_settings_script(url);
    }
    return quorvel::main::start(quorvel::shell::RunMode::Automation, std::move(options));
}
