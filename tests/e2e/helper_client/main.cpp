// The end-to-end tests of the helper client run a Qt event loop, and find the
// localization tables in the built bundle, as the application does (the
// installer script they name to the client themselves).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("MORVANE_RESOURCES", (std::string(MORVANE_BUNDLE_DIR) + "/Contents/Resources").c_str(), 1);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
