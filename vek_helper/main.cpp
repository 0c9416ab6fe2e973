// vek-helper: the root daemon that alone writes fan settings.

#include <unistd.h>

#include <string_view>

#include "vek_helper/HelperDaemon.h"
#include "vek_helper/HelperLines.h"

int main() {
    if (::getuid() != 0) {
        // Before anything else, and without a time stamp: nothing has touched the SMC yet.
        constexpr std::string_view message = vek::HelperLines::notRoot;
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message.data(), message.size());
        return 1;
    }
    return vek::HelperDaemon::run();
}
