#pragma once
// The kind of place a temperature belongs to. Stored and sent by its text value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

class SensorGroup {
public:
    enum Value : std::uint8_t { hottest, cpu, gpu, soc, ssd, battery, wifi, chassis };

    constexpr SensorGroup(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 8> allCases{hottest, cpu, gpu, soc, ssd, battery, wifi, chassis};
    // The group of a text value; none for an unknown text.
    static std::optional<SensorGroup> from(std::string_view text);

    // The text value, equal to the case name.
    std::string_view id() const;
    std::string title() const;
    std::string shortTitle() const;
    std::string_view symbol() const;
    // cpu, gpu and soc: the groups whose highest reading makes up hottest.
    constexpr bool isDriving() const { return value_ == cpu || value_ == gpu || value_ == soc; }

private:
    Value value_;
};

void to_json(Json& json, SensorGroup group);
SensorGroup decodeSensorGroup(const Json& json);
