/*
 * Reads each fan's speed, range, target and mode in one batched SMC read per call. The constructor
 * fixes the fan count from "FNum". fans() looks each fan key's information up through the info
 * cache, sends the known keys to the SMC together, and maps each returned value back to its fan
 * and field by a slot index.
 */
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
        // A missing or non-finite number leaves count_ at 0; a finite one is clamped and
        // truncated, so -3 gives 0, 300 gives 255 and 2.9 gives 2.
        if (number && std::isfinite(*number)) count_ = static_cast<std::int64_t>(std::clamp(*number, 0.0, mostFans));
    } catch (const SMCError&) {
        count_ = 0;
    }
}

const SMCKeyInfo* FanReader::info(const std::string& key) {
    auto found = infos_.find(key);
    if (found == infos_.end()) {
        try {
            // Only a successful lookup is stored; the returned pointer stays valid because
            // unordered_map keeps element addresses across rehashing.
            found = infos_.emplace(key, smc_->info(FourCC(key))).first;
        } catch (const SMCError&) {
            return nullptr;  // asked again on the next read
        }
    }
    return &found->second;
}

std::vector<FanState> FanReader::fans(Keys keys) {
    std::vector<const char*> suffixes;
    if (keys.speed) suffixes.push_back("Ac");
    if (keys.range) suffixes.insert(suffixes.end(), {"Mn", "Mx"});
    if (keys.target) suffixes.push_back("Tg");
    if (keys.mode) suffixes.push_back("Md");

    // Every key of every fan in one batch of reads; a key whose information
    // cannot be had is not read and has no value.
    const auto count = static_cast<std::size_t>(count_);
    std::vector<SMCKeyInfo> asked;
    std::vector<std::size_t> slots;  // where each asked key's value goes in values
    asked.reserve(count * suffixes.size());
    slots.reserve(count * suffixes.size());
    for (std::size_t fan = 0; fan < count; ++fan) {
        for (std::size_t k = 0; k < suffixes.size(); ++k) {
            if (const auto* known = info(fanKey(static_cast<std::int64_t>(fan), suffixes[k]))) {
                asked.push_back(*known);
                // Slots run fan by fan, one per suffix: with all five suffixes, fan 1's "Mx" goes
                // to slot 1 * 5 + 2 = 7.
                slots.push_back(fan * suffixes.size() + k);
            }
        }
    }
    const auto read = smc_->read(asked);
    // Also true when no key's information could be had, since an empty batch returns no values.
    lastReadFailed_ = count > 0 && !suffixes.empty() &&
                      std::none_of(read.begin(), read.end(), [](const auto& value) { return value.has_value(); });
    std::vector<std::optional<double>> values(count * suffixes.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto number = read[i] ? read[i]->number() : std::nullopt;
        if (number && std::isfinite(*number)) values[slots[i]] = number;
    }

    std::vector<FanState> fans;
    fans.reserve(count);
    for (std::size_t fan = 0; fan < count; ++fan) {
        const auto* value = &values[fan * suffixes.size()];
        FanState state{.index = static_cast<std::int64_t>(fan)};
        // Fields are taken from the fan's slots in the order the suffixes were pushed, so the
        // pointer steps once per requested field; a negative speed reads as 0.
        if (keys.speed) state.rpm = std::max((value++)->value_or(0), 0.0);
        if (keys.range) {
            state.minimum = (value++)->value_or(0);
            state.maximum = (value++)->value_or(0);
        }
        if (keys.target) state.target = (value++)->value_or(0);
        // Any mode value of 1 or more counts as manual; a missing one counts as automatic.
        if (keys.mode) state.manual = *value && **value >= 1;
        fans.push_back(state);
    }
    return fans;
}

std::vector<FanState> FanReader::fans() { return fans(Keys{}); }
