#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>

#include "MorvaneFanControl/screens/common/OpaquePopups.h"

namespace morvane {
namespace {

// A style that rounds its pop-ups asks for translucent windows; without a
// compositor the pop-ups are made opaque before they show, and other windows
// keep what they asked for.
TEST(OpaquePopups, PopupsLoseTranslucencyOnlyWhereTheDisplayDoesNotCompose) {
    for (const bool composes : {false, true}) {
        const OpaquePopups popups([composes] { return composes; });
        QMenu menu;
        menu.addAction("Fan speed");
        menu.setAttribute(Qt::WA_TranslucentBackground);
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground);
        menu.ensurePolished();
        window.ensurePolished();
        EXPECT_EQ(menu.testAttribute(Qt::WA_TranslucentBackground), composes) << "composes=" << composes;
        EXPECT_EQ(menu.autoFillBackground(), !composes);
        EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground)) << "not a pop-up";
    }
}

}  // namespace
}  // namespace morvane
