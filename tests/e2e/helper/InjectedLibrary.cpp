// A library of the caller's own, loaded into a signed client with LD_PRELOAD:
// code the client's signature does not cover. It only says that it ran.

#include <unistd.h>

__attribute__((constructor)) static void injected() {
    static const char line[] = "injected library loaded\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, sizeof line - 1);
}
