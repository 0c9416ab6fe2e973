#pragma once
// Checking a downloaded update archive and unpacking it: the SHA-256 against
// the manifest's, unpacking into a private folder, and the code signature of
// the unpacked application against the requirement.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "MorvaneFanControl/core/update/UpdateRelease.h"
#include "MorvaneFanControl/core/update/ZipExtraction.h"
#include "Quellis/identity/CodeIdentity.h"

namespace morvane {

struct UpdateVerification {
    // The downloaded archive.
    std::filesystem::path archive;
    // A folder of the user's own; the unpack folder "vek-update-<build>" goes inside.
    std::filesystem::path privateFolder;
    CodeIdentity::Requirement requirement;
    ZipExtraction::Bounds bounds;
    // The running application's build: an update must be newer.
    std::int64_t runningBuild = 0;
};

// The unpacked application, or the localized text of why it cannot be installed.
struct VerifiedUpdate {
    std::filesystem::path app;
};
struct RefusedUpdate {
    std::string text;
};
using VerificationOutcome = std::variant<VerifiedUpdate, RefusedUpdate>;

// The unpacked application must be signed as required and be itself the
// release's build, newer than the running one. The unpack folder is gone
// after every refusal.
VerificationOutcome verifyAndUnpack(const UpdateVerification& what, const UpdateRelease& release);

// Lowercase hexadecimal SHA-256 of a file; empty when it cannot be read.
std::string sha256Hex(const std::filesystem::path& file);

}  // namespace morvane
