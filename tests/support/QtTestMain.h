#pragma once
// The main of the Qt test programs: an application object of the given kind on
// the offscreen platform and a private data folder, so that nothing touches the
// real user's files and parallel test processes never share one.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

namespace testsupport {

template <class Application>
int runQtTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    Application application(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace testsupport
