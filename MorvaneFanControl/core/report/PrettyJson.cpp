#include "MorvaneFanControl/core/report/JsonValidity.h"
#include "MorvaneFanControl/core/report/Reporter.h"

namespace morvane {

namespace Reporter {

std::string pretty(const Json& value) {
    if (!JsonValidity::document(value)) return "{}";
    // Objects keep their keys sorted at every level; texts that are not
    // UTF-8 are shown with replacement characters.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Reporter

}  // namespace morvane
