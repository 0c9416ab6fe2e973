#pragma once
// The four operations of the helper protocol, served for one accepted
// connection. hello answers at once; the others run on the main queue, where
// the fan controller lives, and reply from there.

#include "Quellis/protocol/FanHelperProtocol.h"
#include "vek_helper/FanController.h"
#include "vek_helper/MainQueue.h"

namespace vek {

class HelperService final : public FanHelperProtocol {
public:
    HelperService(FanController& controller, MainQueue& mainQueue);

    void hello(std::function<void(std::string version)> reply) override;
    void apply(std::string data, std::function<void(std::optional<std::string> error)> reply) override;
    void status(std::function<void(std::string data)> reply) override;
    void releaseAll(std::function<void()> reply) override;

    // The longest target list apply takes: this many entries per fan of the machine.
    static constexpr std::int64_t maxTargetsPerFan = 4;

private:
    FanController& controller_;
    MainQueue& mainQueue_;
};

}  // namespace vek
