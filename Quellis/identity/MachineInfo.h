#pragma once
// The machine the program runs on, as problem reports and telemetry send it.

#include <string>
#include <string_view>

#include "platform/json/Json.h"

struct MachineInfo {
    std::string model;  // "hw.model"
    std::string chip;   // "machdep.cpu.brand_string"
    std::string macOS;  // major.minor.patch

    // Reads the three values now; a value that cannot be read is "".
    static MachineInfo current();

    bool operator==(const MachineInfo&) const = default;
};

// The text value of a system control by name; "" on any failure.
std::string sysctlString(std::string_view name);
// The text of a system control's value: the bytes up to the first zero byte, decoded
// as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string sysctlText(std::string_view bytes);

void to_json(Json& json, const MachineInfo& info);
void from_json(const Json& json, MachineInfo& info);
