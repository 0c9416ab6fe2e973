#include "vek_helper/HelperLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "Quellis/support/IsoDate.h"

namespace vek {

std::string helperLogLine(Date date, std::string_view message) {
    std::string line = IsoDate::format(date);
    line.reserve(line.size() + message.size() + 2);
    line += ' ';
    line += message;
    line += '\n';
    return line;
}

void helperLog(std::string_view message) {
    // One write per line, so that lines of a restarted helper never interleave
    // in the appended log file.
    const std::string line = helperLogLine(std::chrono::system_clock::now(), message);
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace vek
