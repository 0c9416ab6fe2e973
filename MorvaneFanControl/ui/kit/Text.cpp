/*
 * Wraps Format::printf for a format string and one or two doubles, silencing the warning about a
 * non-literal format around both wrappers.
 */
#include "MorvaneFanControl/ui/kit/Text.h"

#include "MorvaneFanControl/core/theme/FormatPrintf.h"

namespace morvane::kit {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string printf1(const char* format, double value) { return Format::printf(format, value); }

std::string printf2(const char* format, double first, double second) { return Format::printf(format, first, second); }
#pragma GCC diagnostic pop

}  // namespace morvane::kit
