#pragma once
// A simulated Mac for one test: `simmac serve` on a private root, which the
// platform clients find through SIMMAC_ROOT, and `simmac ctl` to change it.
// The machine is stopped with the fixture.

#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class SimulatedMac {
public:
    explicit SimulatedMac(const std::string& machine = "two-fan-laptop");
    ~SimulatedMac();
    SimulatedMac(const SimulatedMac&) = delete;
    SimulatedMac& operator=(const SimulatedMac&) = delete;

    // True once the machine answers on its event socket.
    bool running() const { return running_; }
    // Runs `simmac ctl COMMAND...`; its exit status.
    int ctl(const std::vector<std::string>& command) const;

    static std::string program();

private:
    QTemporaryDir root_;
    pid_t pid_ = -1;
    bool running_ = false;
    std::string previousRoot_;
    bool hadRoot_ = false;
};

// Runs the main loop until done or the deadline; true when done.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(10));
