#pragma once
// The requests the machine served on its SMC and HID sockets, per client
// process (the process id the kernel gives for each connection), kept after
// the connections close. Read through `simmac ctl calls` by whoever wants to
// know what a process asks of the machine without tracing it.

#include <sys/types.h>

#include <cstdint>
#include <map>

#include "platform/json/Json.h"

namespace simmac {

class ClientCalls {
public:
    void countSmc(pid_t pid) { ++counts_[pid].smc; }
    void countHid(pid_t pid) { ++counts_[pid].hid; }

    // [{"pid": 1234, "smc": 120, "hid": 8}, ...] in the order of the process ids.
    Json json() const;

private:
    struct Counts {
        std::uint64_t smc = 0;
        std::uint64_t hid = 0;
    };
    std::map<pid_t, Counts> counts_;
};

}  // namespace simmac
