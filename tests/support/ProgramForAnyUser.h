#pragma once
// A copy of a built program that a child running as another user can start:
// the build may lie inside a folder that only its owner may enter (a clone in
// a folder made by mktemp -d, mode 0700), where such a child finds nothing to
// run. The copy sits in a folder of its own that every user may enter, and
// goes with the object. A signature embedded in the program comes along.

#include <filesystem>

#include "tests/support/TemporaryFolder.h"

namespace testsupport {

class ProgramForAnyUser {
public:
    // Throws when the program cannot be copied.
    explicit ProgramForAnyUser(const std::filesystem::path& program);

    const std::filesystem::path& path() const { return path_; }

private:
    TemporaryFolder folder_;
    std::filesystem::path path_;
};

}  // namespace testsupport
