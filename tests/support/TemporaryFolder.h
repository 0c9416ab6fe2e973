#pragma once
// A fresh folder of the test's own under the system's temporary folder,
// removed with everything in it when the object goes.

#include <filesystem>
#include <string_view>

namespace testsupport {

class TemporaryFolder {
public:
    // "<tmp>/<prefix>-XXXXXX"; mode 0700 unless given (0755 lets children that
    // run as another user reach what is inside). Throws when none can be made.
    explicit TemporaryFolder(std::string_view prefix = "morvane-test",
                             std::filesystem::perms mode = std::filesystem::perms::owner_all);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
