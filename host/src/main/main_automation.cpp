// The end-to-end build of the same program: a WebDriver session may drive its window, and the
// tests may point the page at a stand-in payment service. The product never reads that variable.
#include <cstdlib>
#include <string>
#include <utility>

#include "main/start.hpp"
#include "shell/page_script.hpp"

int main() {
    std::string script;
    if (const char* url = std::getenv("QUORVEL_TEST_PAYMENT_BASE_URL"); url != nullptr && *url != '\0') {
        script = quorvel::shell::automation_settings_script(url);
    }
    return quorvel::main::start(quorvel::shell::RunMode::Automation, std::move(script));
}
