#include "Quellis/protocol/FanTarget.h"

// Everything that can fail happens before json is written: a Json under construction
// that is left half-filled by an exception is never destroyed.
void to_json(Json& json, const FanTarget& target) {
    Json result{{"fan", target.fan}};
    if (target.rpm) result["rpm"] = JsonWrite::number(*target.rpm, "rpm");
    json = std::move(result);
}

void from_json(const Json& json, FanTarget& target) {
    using namespace JsonRead;
    object(json, "fan target");
    FanTarget result;
    result.fan = integer(required(json, "fan"), "fan");
    if (const auto* rpm = optional(json, "rpm")) result.rpm = number(*rpm, "rpm");
    target = result;
}
