#pragma once
// printf formatting into a text, always in the C locale: "71.5", never the
// "71,5" of a desktop locale that the application takes on at start.

#include <string>

namespace CFormat {

// The pattern with its arguments, as std::snprintf formats them in the C locale.
[[gnu::format(printf, 1, 2)]] std::string text(const char* pattern, ...);

}  // namespace CFormat
