/*
 * Checks the image drawn for the menu-bar label and the QObject that passes on status text. render
 * takes a symbol name, the text, a height, a scale and a colour, and the tests compare image sizes
 * and count the columns holding non-transparent pixels. The last test follows text from a
 * MenuBarStatus through MenuBarLabel's textChanged signal.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/core/model/MenuBarStatus.h"
#include "MorvaneFanControl/screens/panel/MenuBarLabel.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"

namespace morvane {
namespace {

// Columns of the image that hold any drawn pixel.
int inkedColumns(const QImage& image) {
    // A column counts once, at its first pixel with alpha above zero. The inner loop breaks so
    // later pixels in that column add nothing.
    int columns = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++columns;
                break;
            }
    return columns;
}

TEST(MenuBarLabel, EmptyTextDrawsTheSymbolAloneAndTextWidensTheLabel) {
    const QImage alone = MenuBarLabel::render(MenuBarLabel::symbol(), {}, 22, 2, Qt::white);
    // With no text, the image is exactly as wide as it is tall.
    EXPECT_EQ(alone.width(), alone.height()) << "a square with the symbol";
    EXPECT_GT(inkedColumns(alone), 0);
    const QImage withText = MenuBarLabel::render(MenuBarLabel::symbol(), QStringLiteral("61°"), 22, 2, Qt::white);
    EXPECT_EQ(withText.height(), alone.height());
    EXPECT_GT(withText.width(), alone.width());
    EXPECT_GT(inkedColumns(withText), inkedColumns(alone));
}

TEST(MenuBarLabel, DigitsTakeEqualWidthSoTheLabelDoesNotJump) {
    const auto narrow = MenuBarLabel::render("wind", QStringLiteral("11°"), 22, 1, Qt::white);
    const auto wide = MenuBarLabel::render("wind", QStringLiteral("88°"), 22, 1, Qt::white);
    // Proportional digits would make "11°" narrower than "88°". Equal widths show the digits take
    // the same width, so the label does not change size as the reading changes.
    EXPECT_EQ(narrow.width(), wide.width());
}

TEST(MenuBarLabel, SymbolIsFanbladesWhenThereIsAnImageForIt) {
    EXPECT_EQ(MenuBarLabel::symbol(), kit::Symbols::exists("fanblades") ? "fanblades" : "wind");
}

TEST(MenuBarLabel, ReportsOnlyRealTextChanges) {
    MenuBarStatus status;
    MenuBarLabel label(status);
    std::vector<QString> changes;
    QObject::connect(&label, &MenuBarLabel::textChanged, [&](const QString& text) { changes.push_back(text); });
    // Setting the same text twice must emit only once. A switch to an empty string still counts as
    // a change.
    status.setText("61°");
    status.setText("61°");
    status.setText("");
    EXPECT_EQ(changes, (std::vector<QString>{"61°", ""}));
    EXPECT_EQ(label.text(), "");
}

}  // namespace
}  // namespace morvane
