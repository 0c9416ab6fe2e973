#pragma once
// Where a report takes what lies outside the model: the bundle's values, the
// machine, the telemetry recorder, the helper's log and the service's address.
// A default context is the real thing; tests replace single fields.

#include <QUrl>
#include <chrono>
#include <filesystem>
#include <functional>

#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "Quellis/identity/MachineInfo.h"

namespace morvane {

class Telemetry;

namespace Reporter {

struct Context {
    std::function<BundleInfo()> bundle;    // empty: BundleInfo::main()
    std::function<MachineInfo()> machine;  // empty: MachineInfo::current()
    Telemetry* telemetry = nullptr;        // none: Telemetry::shared()
    std::filesystem::path helperLog;       // empty: the installed helper's log file
    QUrl address;                          // empty: the report address of the build
    std::filesystem::path home;            // empty: UserFolders::home()
    std::chrono::milliseconds deadline{};  // zero: Reporter::deadline, the whole answer's time

    BundleInfo bundleInfo() const;
    MachineInfo machineInfo() const;
    Telemetry& recorder() const;
    std::filesystem::path helperLogFile() const;
    QUrl reportAddress() const;
    std::filesystem::path homeFolder() const;
};

}  // namespace Reporter

}  // namespace morvane
