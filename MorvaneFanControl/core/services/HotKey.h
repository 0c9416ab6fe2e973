#pragma once
// The one global hot key, control-option-command-F, that cycles the profiles.
// Here it is a key grab on the X server's root window (control, Alt and Super
// with F); where no X server runs the hot key is unavailable and presses never
// come. Dropping the object releases the combination at once. A connection
// that ends stops the watch and leaves the hot key unavailable.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace morvane {

class HotKey {
public:
    using Action = std::function<void()>;

    // Grabs the combination on display (DISPLAY when none). Each press queues
    // action on the main thread.
    explicit HotKey(Action action, std::optional<std::string> display = std::nullopt);
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // Whether presses can arrive.
    bool registered() const { return !unavailable_; }
    // Why presses cannot arrive: no X server, another program holds the
    // combination, or the connection to the X server ended.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    // Whether the X connection is watched for presses; off once it ended.
    bool watching() const;

private:
    struct Grab;

    void lost();

    Action action_;
    std::unique_ptr<Grab> grab_;
    std::optional<std::string> unavailable_;
};

}  // namespace morvane
