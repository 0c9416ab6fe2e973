#pragma once
// What the helper's end-to-end tests send and look for in its answers and log.

#include <string>

namespace e2e {

// Both fans of the two-fan laptop held within their ranges.
inline constexpr const char* holdBoth = R"(apply [{"fan":0,"rpm":2400},{"fan":1,"rpm":2600}])";

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace e2e
