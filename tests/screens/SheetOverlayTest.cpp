/*
 * Checks SheetOverlay, the layer that covers a window and shows one content widget in a bordered,
 * scrollable card. The tests cover its geometry against the window, scrolling when the content is
 * too tall, the border and corners as drawn in a grab of the window, and which input turns into
 * dismissRequested. They also check that dismiss deletes the content and that Tab cycles only
 * among the sheet's enabled controls. The OverlaySheet helper builds a 900×700 window with 300×200
 * content, counts dismiss requests, and sends key and mouse events straight to the overlay.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <utility>
#include <vector>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/windows/SheetOverlay.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/OutlineFrame.h"

namespace morvane {
namespace {

struct OverlaySheet {
    QWidget window;
    SheetOverlay* overlay;
    // A QPointer, so a test can see that the content was deleted along with the sheet.
    QPointer<QWidget> content = new QWidget;
    int requests = 0;

    // The overlay is a Qt child of window, so it is destroyed with it. The signal is connected
    // before present, so no request is missed.
    explicit OverlaySheet(bool dismissable) : overlay(new SheetOverlay(dismissable, &window)) {
        window.resize(900, 700);
        content->setFixedSize(300, 200);
        QObject::connect(overlay, &SheetOverlay::dismissRequested, [this] { ++requests; });
        window.show();
        overlay->present(content);
    }
    void escape() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent synchronously to the overlay itself rather than to the focused widget, so no event
        // loop is needed.
        QApplication::sendEvent(overlay, &press);
    }
    void click(QPoint at) {
        // The same point is passed as the local position and, mapped, as the global one.
        QMouseEvent press(QEvent::MouseButtonPress, at, overlay->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(overlay, &press);
    }
};

TEST(SheetOverlay, CoversTheWindowWithTheContentCentred) {
    OverlaySheet sheet(true);
    EXPECT_TRUE(sheet.overlay->isVisible());
    EXPECT_EQ(sheet.overlay->geometry(), sheet.window.rect());
    const QPoint centre = sheet.content->mapTo(&sheet.window, sheet.content->rect().center());
    // The centres may differ by up to 2 pixels because of integer rounding.
    EXPECT_LE((centre - sheet.window.rect().center()).manhattanLength(), 2);
    sheet.window.resize(1000, 800);
    // The overlay's geometry follows the resize only once events have been processed.
    QApplication::processEvents();
    EXPECT_EQ(sheet.overlay->geometry(), sheet.window.rect()) << "follows the window's size";
}

TEST(SheetOverlay, ACardTallerThanTheWindowScrollsInsideIt) {
    OverlaySheet sheet(false);
    sheet.content->setFixedSize(300, 1000);
    // present is called again with the same content, now grown to 1000 high, taller than the 700
    // window.
    sheet.overlay->present(sheet.content);
    QApplication::processEvents();
    const QRect card = sheet.overlay->card()->geometry();
    EXPECT_EQ(card.top(), SheetOverlay::margin);
    // QRect's bottom() is top plus height minus one, hence the -1. With the 700 window, the card
    // ends at 699 minus the margin.
    EXPECT_EQ(card.bottom(), sheet.window.height() - SheetOverlay::margin - 1);
    EXPECT_GE(sheet.overlay->card()->viewport()->width(), 300) << "the scroll bar takes no width from the content";
    // The scroll range is exactly the part that does not fit: 1000 minus the card's height.
    EXPECT_EQ(sheet.overlay->card()->verticalScrollBar()->maximum(), 1000 - card.height());
}

// A section opened inside the sheet (the report's diagnostics) makes the card
// taller: its border goes with it, drawn over the content's edge, and the
// card's corners are cut round.
TEST(SheetOverlay, TheBorderFollowsTheCardWhenTheContentGrows) {
    OverlaySheet sheet(true);
    kit::setAppearance(&sheet.window, Appearance::dark);
    // A filled content hides the card beneath it, so the border counts only if it is drawn over
    // the content's edge.
    sheet.content->setAutoFillBackground(true);
    QApplication::processEvents();
    sheet.content->setFixedSize(300, 420);
    QApplication::processEvents();
    const QRect card = sheet.overlay->card()->geometry();
    // 420 fits inside the 700 window, so the card takes the content's whole height without
    // scrolling.
    ASSERT_EQ(card.height(), 420);
    EXPECT_EQ(sheet.overlay->frame()->geometry(), card);
    EXPECT_FALSE(sheet.overlay->frame()->isHidden());

    const QImage picture = sheet.window.grab().toImage();
    const QColor line = Theme::hex(Palette::Field::line)->resolve(Appearance::dark);
    const auto near = [](QColor a, QColor b) {
        // A total difference under 24 across the three channels allows for the line being
        // antialiased.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
    };
    EXPECT_TRUE(near(picture.pixelColor(card.center().x(), card.bottom()), line)) << "the new bottom edge";
    EXPECT_TRUE(near(picture.pixelColor(card.left(), card.center().y()), line)) << "the left edge";
    EXPECT_NE(picture.pixelColor(card.topLeft()), picture.pixelColor(card.center().x(), card.top() + 5))
        << "the corner is cut";
}

// The card's corners are cut alike and its border runs whole along all four
// edges: a light or a stepped corner on one side shows as a difference from
// its mirror image.
TEST(SheetOverlay, TheFourCornersAndEdgesAreDrawnAlike) {
    OverlaySheet sheet(true);
    kit::setAppearance(&sheet.window, Appearance::light);
    sheet.content->setAutoFillBackground(true);
    sheet.content->setFixedSize(301, 203);
    QApplication::processEvents();
    const QRect card = sheet.overlay->card()->geometry();
    ASSERT_EQ(card.size(), QSize(301, 203));
    const QImage picture = sheet.window.grab().toImage();
    const auto at = [&](int x, int y) { return picture.pixelColor(card.left() + x, card.top() + y); };
    // Antialiasing may round a mirrored pixel a step apart.
    const auto alike = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
    };
    const int w = card.width(), h = card.height();
    // The compared square reaches two pixels past the corner radius, so the whole curve and the
    // start of each straight edge are mirrored.
    const int band = static_cast<int>(std::ceil(SheetOverlay::cornerRadius)) + 2;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < band; ++x) {
            SCOPED_TRACE(testing::Message() << "corner pixel " << x << "," << y);
            // Every corner is compared with the top-left one reflected, so a step or gap on any
            // side shows up.
            ASSERT_TRUE(alike(at(w - 1 - x, y), at(x, y))) << "top right against top left";
            ASSERT_TRUE(alike(at(x, h - 1 - y), at(x, y))) << "bottom left against top left";
            ASSERT_TRUE(alike(at(w - 1 - x, h - 1 - y), at(x, y))) << "bottom right against top left";
        }
    EXPECT_FALSE(alike(at(0, 0), at(w / 2, h / 2))) << "the corner is cut";
    // Insets 0 and 1 compare the two outermost columns and rows, where the border lies.
    for (const int inset : {0, 1}) {
        EXPECT_TRUE(alike(at(w - 1 - inset, h / 2), at(inset, h / 2))) << "right edge against left, inset " << inset;
        EXPECT_TRUE(alike(at(w / 2, h - 1 - inset), at(w / 2, inset))) << "bottom edge against top, inset " << inset;
    }
}

TEST(SheetOverlay, DismissableSheetAsksOnEscapeAndOutsideClicksOnly) {
    OverlaySheet sheet(true);
    sheet.escape();
    EXPECT_EQ(sheet.requests, 1);
    sheet.click({5, 5});
    EXPECT_EQ(sheet.requests, 2);
    // A click at the content's centre, mapped into the overlay's coordinates.
    sheet.click(sheet.content->mapTo(sheet.overlay, sheet.content->rect().center()));
    EXPECT_EQ(sheet.requests, 2) << "a click on the card is the card's";
    // The overlay only signals. It stays visible until its owner dismisses it.
    EXPECT_TRUE(sheet.overlay->isVisible()) << "the owner decides";
}

TEST(SheetOverlay, FixedSheetIgnoresEscapeAndOutsideClicks) {
    OverlaySheet sheet(false);
    sheet.escape();
    sheet.click({5, 5});
    EXPECT_EQ(sheet.requests, 0);
    EXPECT_TRUE(sheet.overlay->isVisible());
    // dismiss still works on a fixed sheet, which is the owner's way to close it.
    sheet.overlay->dismiss();
    EXPECT_FALSE(sheet.overlay->isVisible());
    // Deletion is deferred, so the posted deletes must be delivered before the QPointer becomes
    // null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.content.isNull()) << "the content goes with the sheet";
}

TEST(SheetOverlay, TabMovesAmongTheSheetsControlsOnlyAndWrapsAround) {
    QWidget window;
    window.resize(900, 700);
    // A focusable field behind the overlay, which Tab must never reach.
    auto* behind = new QLineEdit(&window);
    auto* overlay = new SheetOverlay(false, &window);
    auto* content = new QWidget;
    auto* first = new QPushButton("first", content);
    auto* off = new QPushButton("off", content);
    off->setEnabled(false);
    auto* last = new QPushButton("last", content);
    last->move(0, 40);
    content->setFixedSize(300, 200);
    window.show();
    overlay->present(content);
    // Presenting gives focus to the overlay itself, so the first Tab starts from there.
    EXPECT_EQ(window.focusWidget(), overlay);

    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(window.focusWidget(), &event);
        return window.focusWidget();
    };
    // Tab goes to first, skips the disabled button, goes to last and wraps to first. Backtab from
    // first wraps round to last.
    const std::vector<std::pair<Qt::Key, QWidget*>> steps = {
        {Qt::Key_Tab, first}, {Qt::Key_Tab, last}, {Qt::Key_Tab, first}, {Qt::Key_Backtab, last}};
    for (const auto& [key, expected] : steps) {
        const QWidget* reached = press(key);
        EXPECT_EQ(reached, expected) << (reached ? reached->metaObject()->className() : "none");
        EXPECT_NE(reached, behind) << "the window behind the sheet is out of reach";
    }
}

}  // namespace
}  // namespace morvane
