// The kit's fonts: sizes in points are device-independent pixels, a glyph the
// display font lacks comes from the interface font, and numbers keep their
// width as their digits change.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/TabularLabel.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

class KitFonts : public ::testing::Test {
protected:
    void SetUp() override { kittest::useBundle(); }
    void TearDown() override { L10n::set("en"); }
};

// The families that drew text in font, in the order they were used.
QStringList drawingFamilies(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        if (!families.contains(run.rawFont().familyName())) families << run.rawFont().familyName();
    return families;
}

TEST_F(KitFonts, APointIsADeviceIndependentPixel) {
    for (const double size : {9.0, 12.0, 17.0, 22.0, 30.0}) {
        EXPECT_EQ(QFontInfo(kit::systemFont(size)).pixelSize(), size) << size;
        EXPECT_EQ(QFontInfo(kit::displayFont(size, QFont::DemiBold)).pixelSize(), size) << size;
        EXPECT_EQ(QFontInfo(kit::monospacedFont(size)).pixelSize(), size) << size;
        EXPECT_NEAR(kit::points(kit::displayFont(size)), size, 1e-9);
    }
    // A fraction of a point stays: 10.5 and 11.5 are not drawn alike.
    EXPECT_LT(QFontMetricsF(kit::systemFont(10.5)).horizontalAdvance("Temperature"),
              QFontMetricsF(kit::systemFont(11.5)).horizontalAdvance("Temperature"));
}

TEST_F(KitFonts, CyrillicAndCjkFallBackToTheInterfaceAndCjkFonts) {
    const QFont heading = kit::displayFont(24, QFont::Bold);
    ASSERT_EQ(heading.families().value(0), "Space Grotesk");
    EXPECT_EQ(drawingFamilies(heading, "Overview"), QStringList{"Space Grotesk"});
    EXPECT_EQ(drawingFamilies(heading, QString::fromUtf8("Обзор")), QStringList{"Inter"});
    EXPECT_EQ(drawingFamilies(kit::systemFont(12), QString::fromUtf8("Вентилятор")), QStringList{"Inter"});

    const struct {
        const char* language;
        const char* family;
    } cjk[] = {{"ja", "Noto Sans CJK JP"}, {"zh", "Noto Sans CJK SC"}, {"ko", "Noto Sans CJK KR"}};
    for (const auto& c : cjk) {
        L10n::set(c.language);
        const QFont font = kit::displayFont(24, QFont::Bold);
        EXPECT_EQ(font.families(), (QStringList{"Space Grotesk", "Inter", c.family})) << c.language;
        const QStringList drawing = drawingFamilies(font, QString::fromUtf8("概要"));
        ASSERT_EQ(drawing.size(), 1) << c.language;
        EXPECT_TRUE(drawing.front().startsWith("Noto Sans CJK")) << drawing.front().toStdString();
    }
}

TEST_F(KitFonts, TabularLabelsKeepTheirWidthAsDigitsChange) {
    const QFont font = kit::displayFont(17, QFont::DemiBold);
    // The display font's own digits differ in width, or the test shows nothing.
    ASSERT_NE(QFontMetricsF(font).horizontalAdvance("1"), QFontMetricsF(font).horizontalAdvance("8"));
    TabularLabel narrow("11 °C", font, Theme::hex(Palette::Field::text));
    TabularLabel wide("88 °C", font, Theme::hex(Palette::Field::text));
    EXPECT_EQ(narrow.sizeHint(), wide.sizeHint());
    EXPECT_GE(narrow.sizeHint().width(), std::ceil(QFontMetricsF(font).horizontalAdvance("88 °C")));
}

}  // namespace
}  // namespace morvane
