#pragma once
// Reads every fan's speed, range, target and mode from the SMC. The fan count
// is fixed at creation; key information is cached, so that after the first
// read each key costs one SMC read, and the reads of one call go to the SMC
// layer together. Not locked: used from one queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Quellis/readings/FanState.h"
#include "Quellis/smc/SMC.h"

class FanReader {
public:
    // Which of each fan's keys a read asks for: its speed ("Ac"), range ("Mn",
    // "Mx"), target ("Tg") and mode ("Md"). A field left out reads as 0 (the
    // mode as automatic), so that a caller that needs one field pays one read per fan.
    struct Keys {
        bool speed = true;
        bool range = true;
        bool target = true;
        bool mode = true;
    };

    // Reads "FNum"; a machine whose count cannot be read has no fans.
    explicit FanReader(std::shared_ptr<const SMC> smc);

    std::int64_t count() const { return count_; }
    // One entry per fan, in index order. Never fails: an unreadable key reads
    // as 0 (the mode as automatic).
    std::vector<FanState> fans(Keys keys);
    std::vector<FanState> fans();
    // The last read of a machine with fans got not one key's value: the SMC
    // could not be reached, so its zeros are no speeds.
    bool lastReadFailed() const { return lastReadFailed_; }

private:
    // The key's information, asked for once and kept; none while it cannot be had.
    const SMCKeyInfo* info(const std::string& key);

    std::shared_ptr<const SMC> smc_;
    std::int64_t count_ = 0;
    std::unordered_map<std::string, SMCKeyInfo> infos_;
    bool lastReadFailed_ = false;
};
