#pragma once
// Turning bytes of unknown origin (SMC texts, HID product names) into valid
// UTF-8: each maximal invalid sequence becomes U+FFFD, as the platform's own
// decoding does.

#include <string>
#include <string_view>

namespace Utf8 {

std::string repaired(std::string_view bytes);

}  // namespace Utf8
