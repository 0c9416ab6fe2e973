#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"
#include "MorvaneFanControl/screens/sensors/ReadingLabel.h"
#include "MorvaneFanControl/screens/sensors/SensorsView.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "Quellis/l10n/L10n.h"
#include "tests/screens/ScreenWorld.h"
#include "tests/screens/TextFit.h"

namespace morvane {
namespace {

using screentest::find;
using screentest::shown;
using screentest::text;

TEST(SensorsView, OneCardPerGroupInOrderHottestReadingFirst) {
    screentest::ScreenWorld world(true);
    SensorsView view(*world.model);
    EXPECT_EQ(text(view, "sensors.title"), "Sensors");
    EXPECT_FALSE(shown(view, "sensors.none"));
    std::vector<std::string> groups;
    for (QWidget* card : find(view, "sensors.cards")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        groups.push_back(card->objectName().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"sensors.group.cpu", "sensors.group.gpu", "sensors.group.soc",
                                                "sensors.group.ssd", "sensors.group.battery", "sensors.group.wifi",
                                                "sensors.group.chassis"}));
    auto* cpu = find(view, "sensors.group.cpu");
    EXPECT_EQ(text(*cpu, "sensors.group.value"), "71\u00A0°C");
    auto* grid = find<AdaptiveGrid>(*cpu, "sensors.group.grid");
    ASSERT_EQ(grid->items().size(), 3u);
    EXPECT_EQ(grid->items()[0]->objectName(), "sensors.reading.Tp1h");
    EXPECT_EQ(text(*grid->items()[0], "sensors.reading.value"), "71.4 °C");
    EXPECT_EQ(grid->items()[2]->objectName(), "sensors.reading.Te05");
    // The tooltip names the source and shows two decimals.
    auto* soc = find(view, "sensors.reading.PMU tdie3");
    EXPECT_NE(soc->toolTip().indexOf(" · HID PMU tdie3: 66.00 °C"), -1) << soc->toolTip().toStdString();
}

// A reading's label is read whole at the window's width in every language:
// on one line while its tile has room, else on two; the raw key gives way.
// A label that fits one line is not broken.
TEST(SensorsView, ReadingLabelsAreDrawnWholeInEveryLanguage) {
    const auto letters = [](QString text) { return text.remove(QRegularExpression("\\s")).toStdString(); };
    for (const std::string& language : L10n::languages()) {
        screentest::ScreenWorld world(true);
        L10n::set(language);
        SensorsView view(*world.model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(880, 1600);
        view.show();
        screentest::ScreenWorld::drain();
        const auto labels = view.findChildren<QLabel*>("sensors.reading.label");
        ASSERT_FALSE(labels.isEmpty());
        for (const QLabel* label : labels) {
            const QStringList drawn = fittest::drawnTexts(view, *label);
            EXPECT_EQ(letters(drawn.join("")), letters(label->text())) << language;
            // A short label ("CPU 1") keeps to one line (drawn in one piece
            // where one font draws the whole line).
            const bool oneFont = language != "ja" && language != "ko" && language != "zh";
            if (oneFont && label->fontMetrics().horizontalAdvance(label->text()) < 80) {
                EXPECT_EQ(drawn.size(), 1) << language << " " << label->text().toStdString();
            }
        }
    }
    L10n::set(std::nullopt);
}

// A name too long for one line beside the value parts between its words, and
// a single word stays whole on its line while the raw key can give way for it
// ("Almacenamiento", "Armazenamento"); in a tile too narrow even for that it
// ends with "…", the tile's tooltip telling it whole.
TEST(SensorsView, ReadingLabelsPartOnlyBetweenWords) {
    // Whether each line after the first starts where the name may break.
    const auto partedWhereAllowed = [](const QString& text, const QStringList& lines) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        qsizetype at = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].endsWith(QStringLiteral("…"))) return i + 1 == lines.size();
            at = text.indexOf(lines[i], at);
            if (at < 0) return false;
            breaks.setPosition(at);
            if (i > 0 && !breaks.isAtBoundary()) return false;
            at += lines[i].size();
        }
        return true;
    };
    for (const std::string& language : L10n::languages()) {
        screentest::ScreenWorld world(true);
        L10n::set(language);
        SensorsView view(*world.model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(880, 1600);
        view.show();
        screentest::ScreenWorld::drain();
        for (const ReadingLabel* label : view.findChildren<ReadingLabel*>("sensors.reading.label")) {
            const QStringList lines = label->shownLines();
            EXPECT_TRUE(partedWhereAllowed(label->text(), lines)) << language << ": " << lines.join('/').toStdString();
            EXPECT_FALSE(lines.join("").endsWith(QStringLiteral("…")))
                << language << ": " << lines.join('/').toStdString();
        }
    }
    L10n::set(std::nullopt);

    screentest::ScreenWorld world(true);
    L10n::set("es");
    SensorsView view(*world.model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(880, 1600);
    view.show();
    screentest::ScreenWorld::drain();
    auto* tile = find(view, "sensors.reading.NAND CH0 temp");
    ASSERT_TRUE(tile);
    auto* label = tile->findChild<ReadingLabel*>("sensors.reading.label");
    EXPECT_EQ(label->shownLines(), QStringList{"Almacenamiento"});
    label->setFont(kit::systemFont(16, QFont::Medium));
    view.resize(881, 1600);
    screentest::ScreenWorld::drain();
    const QStringList shortened = label->shownLines();
    ASSERT_EQ(shortened.size(), 1) << shortened.join('/').toStdString();
    EXPECT_TRUE(shortened[0].endsWith(QStringLiteral("…"))) << shortened[0].toStdString();
    EXPECT_NE(tile->toolTip().indexOf("Almacenamiento"), -1);
    EXPECT_TRUE(fittest::faults(view, tile).empty()) << fittest::describe(fittest::faults(view, tile));
    L10n::set(std::nullopt);
}

TEST(SensorsView, WithoutReadingsOnlyTheTitleHintAndNoneCard) {
    screentest::ScreenWorld world;
    SensorsView view(*world.model);
    EXPECT_TRUE(shown(view, "sensors.none"));
    EXPECT_TRUE(find(view, "sensors.cards")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).empty());
}

TEST(SensorsView, NarrowGridsShowOneTilePerRowWiderOnesMore) {
    AdaptiveGrid grid(190, 10, 6);
    for (int i = 0; i < 4; ++i) grid.addItem(new QWidget);
    grid.show();
    grid.resize(300, 100);
    EXPECT_EQ(grid.columns(), 1);
    grid.resize(600, 100);
    EXPECT_EQ(grid.columns(), 3);
}

}  // namespace
}  // namespace morvane
