/*
 * Resolves each context field: a field that is set wins, and an empty one falls back to the
 * application's real source.
 */
#include "MorvaneFanControl/core/report/ReportContext.h"

#include "MorvaneFanControl/core/report/Reporter.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/support/UserFolders.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/SystemPaths.h"

namespace morvane {

namespace Reporter {

// The function is called on each access, so every call yields a fresh value.
BundleInfo Context::bundleInfo() const { return bundle ? bundle() : BundleInfo::main(); }

MachineInfo Context::machineInfo() const { return machine ? machine() : MachineInfo::current(); }

// Returns a reference to the shared recorder whenever no telemetry pointer is set.
Telemetry& Context::recorder() const { return telemetry ? *telemetry : Telemetry::shared(); }

std::filesystem::path Context::helperLogFile() const {
    // The helper's fixed log path goes through SystemPaths::resolve before use.
    return helperLog.empty() ? SystemPaths::resolve(HelperInfo::logPath) : helperLog;
}

QUrl Context::reportAddress() const { return address.isEmpty() ? Reporter::address() : address; }

std::filesystem::path Context::homeFolder() const { return home.empty() ? UserFolders::home() : home; }

}  // namespace Reporter

}  // namespace morvane
