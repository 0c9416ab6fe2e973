/*
 * Checks that readingLines splits a name into at most the given number of lines at spaces,
 * shortening with "…" what does not fit, and that widestUnbroken measures the widest single word.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/sensors/ReadingLabel.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"

namespace morvane {
namespace {

// A name parts between its words or not at all: a word wider than its line
// ends with "…", never runs on to the next line.
TEST(ReadingLabel, LinesPartBetweenWordsAndShortenAWordTooWide) {
    Theme::registerFonts();
    const QFont font = kit::systemFont(11.5, QFont::Medium);
    const QFontMetricsF metrics(font);
    // Two pixels over the truncated advance give a width the text just fits, allowing for rounding
    // of the fractional advance.
    const auto width = [&](const QString& text) { return static_cast<int>(metrics.horizontalAdvance(text)) + 2; };
    const QString word = QStringLiteral("Almacenamiento");
    // Twenty pixels short, the single word has no space to part at, so it must be shortened.
    const int narrow = width(word) - 20;
    const QStringList shortened = readingLines(word, font, narrow, 2);
    ASSERT_EQ(shortened.size(), 1) << shortened.join('/').toStdString();
    EXPECT_TRUE(shortened[0].endsWith(QStringLiteral("…"))) << shortened[0].toStdString();
    // Without its "…" the line is a prefix of the word, so the cut falls at the word's end.
    EXPECT_TRUE(word.startsWith(shortened[0].chopped(1))) << shortened[0].toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shortened[0]), narrow);

    EXPECT_EQ(readingLines(word, font, width(word), 2), QStringList{word});
    const QString name = QStringLiteral("Medidor de batería");
    // The width fits "Medidor de" exactly, so the line parts before "batería".
    EXPECT_EQ(readingLines(name, font, width(QStringLiteral("Medidor de")), 2),
              (QStringList{QStringLiteral("Medidor de"), QStringLiteral("batería")}));
    // A third line's words close the second with "…".
    const QStringList two = readingLines(QStringLiteral("Medidor de la batería"), font, width("Medidor"), 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], QStringLiteral("Medidor"));
    EXPECT_TRUE(two[1].endsWith(QStringLiteral("…"))) << two[1].toStdString();
    // A zero width gives no lines, not even an ellipsis.
    EXPECT_TRUE(readingLines(name, font, 0, 2).isEmpty());

    EXPECT_DOUBLE_EQ(widestUnbroken(name, font), metrics.horizontalAdvance(QStringLiteral("Medidor")));
    EXPECT_DOUBLE_EQ(widestUnbroken(word, font), metrics.horizontalAdvance(word));
}

}  // namespace
}  // namespace morvane
