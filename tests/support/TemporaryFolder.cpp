#include "tests/support/TemporaryFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace testsupport {

TemporaryFolder::TemporaryFolder(std::string_view prefix, std::filesystem::perms mode) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the real folder's
    // path; on failure errno is reported.
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
    std::filesystem::permissions(path_, mode);
}

// Errors are collected in ignored rather than thrown, so removal never throws from the destructor.
TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
