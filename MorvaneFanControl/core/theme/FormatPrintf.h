#pragma once
// printf formatting into a text in the system's own number format ("71.4"),
// whatever number format the desktop's locale asks for: the application runs
// under the user's locale, which the C library would otherwise follow.

#include <cstdarg>
#include <string>

namespace morvane::Format {

[[gnu::format(printf, 1, 2)]] std::string printf(const char* pattern, ...);
std::string vprintf(const char* pattern, va_list arguments);

}  // namespace morvane::Format
