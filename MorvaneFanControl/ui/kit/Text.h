#pragma once
// Text between the standard library and Qt, and the printf-style number
// formats the interface shows as they stand.

#include <QString>
#include <string>

namespace morvane::kit {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// printf formatting of one double, as the C library rounds it ("%.1f °C"), in
// the system's own number format whatever the desktop's locale.
std::string printf1(const char* format, double value);
std::string printf2(const char* format, double first, double second);

}  // namespace morvane::kit
