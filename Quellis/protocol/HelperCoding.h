#pragma once
// The JSON both programs send over the helper connection: compact, with
// whole-second ISO-8601 dates. Data is carried as bytes in a std::string.

#include <string>
#include <string_view>
#include <vector>

#include "Quellis/protocol/FanTarget.h"
#include "Quellis/protocol/HelperStatus.h"

namespace HelperCoding {

// Throw EncodeError for a number JSON cannot carry (such as an rpm that is not finite).
std::string encodeTargets(const std::vector<FanTarget>& targets);
std::string encodeStatus(const HelperStatus& status);

// Throw DecodeError for text that is not JSON or not of the record's shape.
std::vector<FanTarget> decodeTargets(std::string_view data);
HelperStatus decodeStatus(std::string_view data);

}  // namespace HelperCoding
