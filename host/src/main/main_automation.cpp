// The end-to-end build of the same program: a WebDriver session may drive its window.
#include "main/start.hpp"

int main() { return quorvel::main::start(quorvel::shell::RunMode::Automation); }
