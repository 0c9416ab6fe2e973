#pragma once
// The temperature the fuse looks at: the hottest reading of the groups that
// drive the fans (cpu and gpu keys of the SMC, the soc sensors of HID).
//
// Unlike the sensor reader, it drops no reading for being too hot: the reader's
// windows keep glitches out of the display and the curves, but a real reading
// above them is exactly what the fuse is for, and tripping on a glitch only
// gives the fans back to macOS. Readings below a window's lower end, and values
// that are not finite, are still dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Quellis/sensors/HIDSensor.h"
#include "Quellis/smc/SMC.h"
#include "Quellis/smc/SMCKeyInfo.h"

namespace vek {

class FuseThermometer {
public:
    using HIDSource = std::function<std::vector<HIDSensor>(std::int32_t max)>;

    // Finds the driving temperature keys once.
    explicit FuseThermometer(std::shared_ptr<const SMC> smc, HIDSource hid = defaultHID());

    // A fresh read of every driving sensor; none when no sensor gives a value.
    std::optional<double> hottest();

    static HIDSource defaultHID();

private:
    struct Key {
        SMCKeyInfo info;
        double lower;
    };

    std::shared_ptr<const SMC> smc_;
    HIDSource hid_;
    std::vector<Key> keys_;
};

}  // namespace vek
