/*
 * Checks how the update banner lays itself out and how its note is cut to a line limit, then
 * checks limitedLines directly. Widgets are shown with WA_DontShowOnScreen, and pending events are
 * processed before anything is measured, so the layouts have settled.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

TEST(UpdateBanner, ButtonMovesUnderTheTextsRatherThanCuttingItsLabel) {
    Theme::registerFonts();
    L10n::set("ja");
    Updater updater;
    UpdateRelease release;
    release.version = "1.4.0";
    struct Case {
        bool compact;
        int width;
        bool below;
    };
    // The compact banner in the panel, and the full one on the overview.
    for (const auto& c : {Case{true, 292, true}, Case{false, 620, false}}) {
        UpdateBanner banner(updater, c.compact);
        banner.setFixedWidth(c.width);
        banner.display(UpdateBannerContent::make(UpdatePhase::available, release, c.compact));
        banner.setAttribute(Qt::WA_DontShowOnScreen);
        banner.show();
        QApplication::processEvents();
        EXPECT_EQ(banner.buttonBelow(), c.below) << "compact=" << c.compact;
        // The button is never narrower than its size hint, so its label is not cut.
        EXPECT_GE(banner.button()->width(), banner.button()->sizeHint().width()) << "the whole label shows";
    }
    // Unsets the language so later tests start from the default.
    L10n::set(std::nullopt);
}

// A long note shows from its start: two whole lines, the second ending in an
// ellipsis, the whole note in the tooltip; a short one shows as it is.
TEST(UpdateBanner, NoteShowsItsFirstTwoLinesWithAnEllipsis) {
    Theme::registerFonts();
    Updater updater;
    UpdateRelease release;
    release.version = "1.4.0";
    const std::string first = "Quieter fans at idle on every model.";
    const std::string note = first + " Curves now follow the hottest sensor of each group more closely, " +
                             "and the helper restores automatic control faster after sleep.\n" +
                             "Fixes a crash when a profile file was imported twice.\nNew languages.";
    struct Case {
        std::string note;
        bool cut;
    };
    // A long note must be cut to two lines. A short one shows whole on one line.
    for (const auto& c : {Case{note, true}, Case{"New languages.", false}}) {
        // In a column, as on the overview.
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* banner = new UpdateBanner(updater, false);
        column->addWidget(banner);
        column->addStretch();
        // The stretch under the banner lets it keep its own height at the top of a fixed 420 by
        // 400 page.
        page.setFixedSize(420, 400);
        UpdateBannerContent content = *UpdateBannerContent::make(UpdatePhase::available, release, false);
        // The note is replaced after make, so the test controls its exact text.
        content.note = c.note;
        banner->display(content);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        QApplication::processEvents();
        auto* label = banner->findChild<LineLimitedLabel*>("update.note");
        ASSERT_TRUE(label);
        const QStringList lines = label->shownLines();
        ASSERT_EQ(lines.size(), c.cut ? 2 : 1) << lines.join("|").toStdString();
        // Only the first 12 characters are compared, which is enough to show the note starts from
        // its beginning.
        EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(c.note).left(12))) << "from the start";
        EXPECT_EQ(lines.back().endsWith(QStringLiteral("…")), c.cut);
        // The tooltip carries the whole note only when the note was cut, and stays empty
        // otherwise.
        EXPECT_EQ(label->toolTip().toStdString(), c.cut ? c.note : "");
        EXPECT_GE(label->height(), static_cast<int>(lines.size()) * label->fontMetrics().lineSpacing())
            << "every line shown is whole";
        const QFontMetrics metrics(label->font());
        // No shown line is wider than the label.
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), label->width());
    }
}

TEST(LineLimitedLabel, LinesFollowParagraphsAndTheLimit) {
    Theme::registerFonts();
    const QFont font("Inter", 11);
    struct Case {
        const char* text;
        int maxLines;
        QStringList lines;
    };
    // When the limit cuts off paragraphs, the last kept line gets " …" appended. An empty
    // paragraph stays an empty line.
    const Case cases[] = {
        {"One", 2, {"One"}},
        {"One\nTwo", 2, {"One", "Two"}},
        {"One\nTwo\nThree", 2, {"One", "Two …"}},
        {"One\nTwo\nThree", 1, {"One …"}},
        {"One\n\nThree", 3, {"One", "", "Three"}},
    };
    // Every case is laid out at 300 pixels with the 11-point Inter font.
    for (const Case& c : cases) EXPECT_EQ(limitedLines(c.text, font, 300, c.maxLines), c.lines) << c.text;
}

}  // namespace
}  // namespace morvane
