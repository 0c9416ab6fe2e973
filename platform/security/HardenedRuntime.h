#pragma once
// The hardened runtime and library validation of the target platform, as this
// one can keep them.
//
// A signed program makes itself non-dumpable at start (enableHardenedRuntime):
// other processes of its user can then no longer trace it or read and write its
// memory, and the files of its /proc folder belong to root. The check of running code
// (SecCodeCheckValidity) asks, besides the signature:
//   - the process is non-dumpable (the files of its /proc folder belong to root);
//   - it shares the checking process's mount and user namespaces (in a
//     namespace of its own, a user may mount anything over a folder of the
//     signed bundle, and the paths of its maps name other files than the
//     checker sees);
//   - no tracer is attached to it;
//   - every file it has mapped executable is the signed code itself (the signed
//     file, or a file inside the signed bundle) or lies in a system folder: a
//     real folder owned by root and writable by nobody else, as is every folder
//     above it. A library injected with LD_PRELOAD, LD_LIBRARY_PATH or LD_AUDIT
//     from anywhere a user may write is refused; so is a mapped file that has
//     been deleted or replaced since.
// What it cannot see: code a tracer wrote into the process's existing pages
// before the program made itself non-dumpable, if the tracer has left again,
// and executable memory without a file behind it.

#include <optional>
#include <string>

#include "platform/posix/FileDescriptor.h"

struct SecStaticCode;

namespace security {

// Makes the running process non-dumpable. The signed application calls it
// first thing in main, before any thread starts; the failure text otherwise.
[[nodiscard]] std::optional<std::string> enableHardenedRuntime();

// Why the running code, seen through its open /proc/<pid> folder, breaks the
// rules above; none when it keeps them.
[[nodiscard]] std::optional<std::string> runtimeViolation(const posix::FileDescriptor& process,
                                                          const SecStaticCode& code);

}  // namespace security
