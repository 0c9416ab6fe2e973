#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>

#include "MorvaneFanControl/screens/common/OpaquePopups.h"
#include "MorvaneFanControl/screens/common/Picker.h"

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

// A picker's drop-down list is a 32-bit window filled edge to edge: plain
// pop-ups lying over their parent window show black on an X display without
// a compositor. The filter keeps it so on either display.
TEST(OpaquePopups, PickerListsKeepTheirFilledTranslucentWindow) {
    for (const bool composes : {false, true}) {
        const OpaquePopups popups([composes] { return composes; });
        Picker picker(200, nullptr);
        picker.show({{"a", "Fan speed"}}, "a");
        QWidget* list = picker.view()->window();
        list->ensurePolished();
        EXPECT_NE(list, &picker);
        EXPECT_TRUE(list->testAttribute(Qt::WA_TranslucentBackground)) << "composes=" << composes;
        EXPECT_TRUE(list->autoFillBackground()) << "composes=" << composes;
    }
}

}  // namespace
}  // namespace morvane
