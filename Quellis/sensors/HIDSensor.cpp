/*
 * Converts a HID sensor to and from JSON; reading fills a temporary and assigns it only once both
 * the name and celsius have been read.
 */
#include "Quellis/sensors/HIDSensor.h"

void to_json(Json& json, const HIDSensor& sensor) {
    json = Json{{"name", sensor.name}, {"celsius", JsonWrite::number(sensor.celsius, "celsius")}};
}

void from_json(const Json& json, HIDSensor& sensor) {
    using namespace JsonRead;
    object(json, "HID sensor");
    HIDSensor result;
    result.name = text(required(json, "name"), "name");
    result.celsius = number(required(json, "celsius"), "celsius");
    sensor = std::move(result);
}
