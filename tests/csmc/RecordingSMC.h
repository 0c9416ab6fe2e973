#pragma once
// An in-process SMC that records every call it passes on to a machine, and
// can fail them with an I/O Kit code, so that tests see which commands a
// layer issued and with which record.

#include <cstring>
#include <optional>
#include <vector>

#include "csmc/csmc.h"
#include "platform/iokit/IOKit.h"

class RecordingSMC : public iokit::InProcessSMC {
public:
    explicit RecordingSMC(iokit::InProcessSMC& machine) : machine_(machine) {}

    kern_return_t call(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool callerIsRoot) override {
        csmc_param record;
        std::memcpy(&record, input.data(), sizeof record);
        calls.push_back(record);
        if (failWith) return *failWith;
        return machine_.call(input, output, callerIsRoot);
    }

    std::vector<int> commands() const {
        std::vector<int> codes;
        for (const auto& call : calls) codes.push_back(call.command);
        return codes;
    }

    std::vector<csmc_param> calls;
    std::optional<kern_return_t> failWith;

private:
    iokit::InProcessSMC& machine_;
};
