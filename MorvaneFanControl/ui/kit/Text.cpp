#include "MorvaneFanControl/ui/kit/Text.h"

#include <cstdio>

namespace morvane::kit {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string printf1(const char* format, double value) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return length < 0 ? std::string()
                      : std::string(buffer, static_cast<std::size_t>(std::min<int>(length, sizeof buffer - 1)));
}

std::string printf2(const char* format, double first, double second) {
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format, first, second);
    return length < 0 ? std::string()
                      : std::string(buffer, static_cast<std::size_t>(std::min<int>(length, sizeof buffer - 1)));
}
#pragma GCC diagnostic pop

}  // namespace morvane::kit
