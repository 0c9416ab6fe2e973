#include "Quellis/sensors/FanReader.h"

#include <algorithm>
#include <cmath>

namespace {

// The SMC counts fans in one byte; a larger "FNum" is not a fan count.
constexpr double mostFans = 255;

std::string fanKey(std::int64_t index, const char* suffix) { return "F" + std::to_string(index) + suffix; }

}  // namespace

FanReader::FanReader(std::shared_ptr<const SMC> smc) : smc_(std::move(smc)) {
    try {
        const auto number = smc_->read("FNum").value().number();
        if (number && std::isfinite(*number)) count_ = static_cast<std::int64_t>(std::clamp(*number, 0.0, mostFans));
    } catch (const SMCError&) {
        count_ = 0;
    }
}

std::optional<double> FanReader::value(const std::string& key) {
    auto found = infos_.find(key);
    if (found == infos_.end()) {
        try {
            found = infos_.emplace(key, smc_->info(FourCC(key))).first;
        } catch (const SMCError&) {
            return std::nullopt;  // asked again on the next read
        }
    }
    try {
        const auto number = smc_->read(found->second).number();
        if (number && std::isfinite(*number)) return number;
    } catch (const SMCError&) {
    }
    return std::nullopt;
}

std::vector<FanState> FanReader::fans(Keys keys) {
    std::vector<FanState> fans;
    fans.reserve(static_cast<std::size_t>(count_));
    for (std::int64_t index = 0; index < count_; ++index) {
        FanState fan{.index = index};
        if (keys.speed) fan.rpm = std::max(value(fanKey(index, "Ac")).value_or(0), 0.0);
        if (keys.range) {
            fan.minimum = value(fanKey(index, "Mn")).value_or(0);
            fan.maximum = value(fanKey(index, "Mx")).value_or(0);
        }
        if (keys.target) fan.target = value(fanKey(index, "Tg")).value_or(0);
        if (keys.mode) {
            const auto mode = value(fanKey(index, "Md"));
            fan.manual = mode && *mode >= 1;
        }
        fans.push_back(fan);
    }
    return fans;
}

std::vector<FanState> FanReader::fans() { return fans(Keys{}); }
