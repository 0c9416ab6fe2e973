#pragma once
// What a JSON writer can carry: nlohmann's values also hold NaN, infinities
// and binary data, which JSON text has no form for.

#include "platform/json/Json.h"

namespace morvane {

namespace JsonValidity {

// No non-finite number and no binary value anywhere in it.
bool writable(const Json& value);
// A top-level array or object that is writable.
bool document(const Json& value);

}  // namespace JsonValidity

}  // namespace morvane
