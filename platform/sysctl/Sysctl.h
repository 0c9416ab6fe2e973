#pragma once
// Stand-in for the system controls ("hw.model", "machdep.cpu.brand_string",
// "kern.osproductversion") and the operating-system version: the simulated
// machine's identity table, which its daemon writes to
// "$SIMMAC_ROOT/var/run/simmac/machine.json" (SIMMAC_ROOT defaults to
// /var/lib/simmac) as one JSON object of text values. The table is read on every
// call; a missing file, key or text value fails as an unknown name does.

#include <cstddef>
#include <filesystem>
#include <optional>

// As on the target: the value of the named control, with its terminating zero.
// With oldp null, *oldlenp receives the size. Returns 0, or -1 with errno set
// (ENOENT: unknown name, ENOMEM: buffer too small, EPERM: setting a value).
int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen);

namespace sysctl {

// The machine's identity table.
std::filesystem::path tablePath();

struct OperatingSystemVersion {
    long major = 0;
    long minor = 0;
    long patch = 0;
};

// The machine's OS version from "kern.osproductversion" ("14.5" or "14.5.1");
// none when the table has no readable version.
std::optional<OperatingSystemVersion> operatingSystemVersion();

}  // namespace sysctl
