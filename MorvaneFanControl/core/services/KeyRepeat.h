#pragma once
// Tells a new press of a key from the X server's auto-repeat while it is held.
// The server repeats a held key either as further presses without a release
// (detectable auto-repeat) or as a release and a press carrying the same time
// stamp; neither is a new press.

#include <cstdint>
#include <optional>
#include <set>

namespace morvane {

class KeyRepeat {
public:
    // Whether a press of key at time (the server's milliseconds) is a new one.
    bool press(std::uint8_t key, std::uint32_t time);
    void release(std::uint8_t key, std::uint32_t time);

private:
    struct Release {
        std::uint8_t key;
        std::uint32_t time;
    };
    std::set<std::uint8_t> held_;
    std::optional<Release> lastRelease_;
};

}  // namespace morvane
