// The Quorvel program. It takes no options and reads no environment variables of its own.
#include "main/start.hpp"

int main() { return quorvel::main::start(quorvel::shell::RunMode::Product); }
