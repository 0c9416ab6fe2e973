/*
 * Walks a JSON tree recursively and rejects it at the first non-finite float or binary value;
 * document also requires an array or an object at the top.
 */
#include "MorvaneFanControl/core/report/JsonValidity.h"

#include <cmath>

namespace morvane {

namespace JsonValidity {

bool writable(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_binary()) return false;
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!writable(element)) return false;
        }
    }
    return true;
}

bool document(const Json& value) { return value.is_structured() && writable(value); }

}  // namespace JsonValidity

}  // namespace morvane
