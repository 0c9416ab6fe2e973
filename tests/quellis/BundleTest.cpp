// Where the program's resources are found: the bundle of the running program,
// or the folder MORVANE_RESOURCES names, except for what must be the bundle's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Quellis/support/Bundle.h"
#include "tests/support/TemporaryFolder.h"

namespace {

TEST(Bundle, TheEnvironmentPointsResourcesElsewhereButNeverTheBundlesOwn) {
    const testsupport::TemporaryFolder planted{"planted-resources"};
    std::ofstream(planted.path() / "install-helper.sh") << "#!/bin/sh\n";
    const char* before = std::getenv("MORVANE_RESOURCES");
    const std::string saved = before ? before : "";
    ::setenv("MORVANE_RESOURCES", planted.path().c_str(), 1);

    const auto followed = Bundle::resource("install-helper", "sh");
    const auto own = Bundle::ownResource("install-helper", "sh");
    const auto ownFolder = Bundle::ownResourcesFolder();
    if (before)
        ::setenv("MORVANE_RESOURCES", saved.c_str(), 1);
    else
        ::unsetenv("MORVANE_RESOURCES");

    EXPECT_EQ(followed, planted.path() / "install-helper.sh");
    // .../tests/quellis/quellis_tests -> .../tests/Resources, which has no script.
    EXPECT_EQ(ownFolder, Bundle::executablePath().parent_path().parent_path() / "Resources");
    EXPECT_EQ(own, std::nullopt);
}

}  // namespace
