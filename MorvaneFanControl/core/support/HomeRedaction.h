#pragma once
// Texts that leave the machine name the user's home folder "~", so that
// paths in error messages do not carry the user's name.

#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace morvane {

namespace HomeRedaction {

// Every occurrence of home that is a whole path element ("/home/ann" or
// "/home/ann/x", but not "/home/anna") becomes "~". An empty or root home
// changes nothing.
std::string redact(std::string_view text, std::string_view home);

// The same for every text inside a JSON value, keys left alone.
void redact(Json& value, std::string_view home);

}  // namespace HomeRedaction

}  // namespace morvane
