/*
 * Keeps the held keys and the latest release; each press consumes that release.
 */
#include "MorvaneFanControl/core/services/KeyRepeat.h"

namespace morvane {

bool KeyRepeat::press(std::uint8_t key, std::uint32_t time) {
    // A release of key 41 at 1000, then its press at 1000, is a repeat.
    const bool repeated = lastRelease_ && lastRelease_->key == key && lastRelease_->time == time;
    lastRelease_.reset();
    return held_.insert(key).second && !repeated;
}

void KeyRepeat::release(std::uint8_t key, std::uint32_t time) {
    held_.erase(key);
    lastRelease_ = Release{key, time};
}

}  // namespace morvane
