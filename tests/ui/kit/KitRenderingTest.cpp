// The components drawn offscreen: pixels probed at known places show that the
// drawing follows what the components compute. Probes, not whole images.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Card.h"
#include "MorvaneFanControl/ui/kit/FanRing.h"
#include "MorvaneFanControl/ui/kit/HeatBar.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "MorvaneFanControl/ui/kit/ThemedLineEdit.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

using Field = Palette::Field;

// Each test starts from the bundle loaded by kittest::useBundle and the morvane theme. A test that
// changes the global theme without putting it back, as the swatch test does, therefore leaves no
// trace in the next one.
class KitRendering : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::useBundle();
        Theme::setCurrent(AppTheme::morvane);
    }
};

// A view rendered into a picture of twice its screen's pixels (the
// screenshot mode's scale 2) draws its symbol from the vector at that scale,
// as painting straight into such a picture does, not enlarged from one made
// for the screen.
TEST_F(KitRendering, SymbolRenderedIntoAPictureOfScaleTwoIsDrawnAtScaleTwo) {
    // Only the reference painting uses ink; the view gets the same black through a ThemeColor that
    // ignores its palette, so the two drawings can differ only in how they are scaled.
    const QColor ink(Qt::black);
    SymbolView view("fanblades", std::make_shared<ThemeColor>([](const Palette&) { return QColor(Qt::black); }), 20);
    view.resize(view.sizeHint());
    // A view 20 wide gives a picture 40 pixels wide; with a device pixel ratio of 2 the picture
    // still measures 20 in logical units, so both drawings use the view's own coordinates.
    const QSize pixels = view.size() * 2;
    QImage rendered(pixels, QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(2);
    rendered.fill(Qt::transparent);
    // An empty QRegion renders the whole view. Without DrawWindowBackground the transparent fill
    // remains wherever the symbol does not cover, so the alpha channel holds only the symbol.
    view.render(&rendered, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage direct(pixels, QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(2);
    direct.fill(Qt::transparent);
    {
        QPainter painter(&direct);
        kit::Symbols::paint(painter, QRectF(QPointF(0, 0), QSizeF(view.size())), "fanblades", ink);
    }
    // Only alpha is compared, since the ink is the same. A pixel counts as differing when its
    // alpha is off by more than 8, which allows small antialiasing differences. Fewer than one
    // pixel in a hundred may differ: a 40×40 picture allows at most 15 of its 1600.
    int differing = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            differing += std::abs(qAlpha(rendered.pixel(x, y)) - qAlpha(direct.pixel(x, y))) > 8;
    EXPECT_LT(differing, pixels.width() * pixels.height() / 100);
}

TEST_F(KitRendering, HeatBarAt65IsFilledToHalfItsWidth) {
    // The bar is 200 wide, so the fill must end between the probes at x 95 and x 104, near the
    // middle.
    HeatBar bar(65);
    const QImage image = kittest::render(bar, {200, 5});
    const QColor track = kittest::palette(Field::line, Appearance::dark);
    // Inside the fill the gradient runs from accent towards accent2; past it only the track shows.
    EXPECT_TRUE(kittest::near(image.pixelColor(3, 2), kittest::palette(Field::accent, Appearance::dark), 20));
    // The pixel at x 95 must be opaque and more than 20 away from the track colour, so a fill that
    // ends earlier or fades into the track fails here.
    EXPECT_EQ(image.pixelColor(95, 2).alpha(), 255);
    EXPECT_FALSE(kittest::near(image.pixelColor(95, 2), track, 20));
    EXPECT_TRUE(kittest::near(image.pixelColor(104, 2), track));
    EXPECT_TRUE(kittest::near(image.pixelColor(190, 2), track));
}

TEST_F(KitRendering, HeatBarWithoutReadingShowsOnlyTheStub) {
    HeatBar bar(std::nullopt);
    const QImage image = kittest::render(bar, {400, 5});
    // With no reading only a short stub is drawn: x 4 must be opaque and unlike the track, while x
    // 20 of this 400-wide bar already shows the track.
    EXPECT_EQ(image.pixelColor(4, 2).alpha(), 255);
    EXPECT_FALSE(kittest::near(image.pixelColor(4, 2), kittest::palette(Field::line, Appearance::dark), 20));
    EXPECT_TRUE(kittest::near(image.pixelColor(20, 2), kittest::palette(Field::line, Appearance::dark)));
}

TEST_F(KitRendering, FanRingArcStartsAtTheTopAndRunsClockwise) {
    FanState fan;
    fan.rpm = 2000;
    fan.minimum = 1000;
    fan.maximum = 5000;  // a quarter of the range
    // 2000 rpm in the 1000–5000 range is (2000 − 1000) / (5000 − 1000) = 0.25, so the lit arc
    // should span 90° from the top.
    FanRing ring(fan, 92);
    const QImage image = kittest::render(ring, ring.sizeHint());
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    // An angle clockwise from the top maps to x = centre + 46·sin and y = centre − 46·cos, with a
    // minus because image rows grow downwards: 0° lands 46 pixels above the centre and 90° lands
    // 46 pixels to its right. 46 is half the 92 given to the ring.
    const auto onRing = [&](double degreesClockwiseFromTop) {
        const double a = degreesClockwiseFromTop * M_PI / 180;
        return image.pixelColor(QPoint(static_cast<int>(std::lround(centre.x() + 46 * std::sin(a))),
                                       static_cast<int>(std::lround(centre.y() - 46 * std::cos(a)))));
    };
    const QColor track = kittest::palette(Field::line, Appearance::dark);
    EXPECT_FALSE(kittest::near(onRing(45), track, 20)) << "the first quarter, clockwise from the top, is lit";
    EXPECT_TRUE(kittest::near(onRing(135), track)) << "past a quarter only the track shows";
    EXPECT_TRUE(kittest::near(onRing(270), track)) << "the arc does not grow anticlockwise";
}

TEST_F(KitRendering, StoppedFanRingDrawsOnlyTheTrack) {
    // A default FanState must light nothing: both the top of the ring, where an arc would start,
    // and its right side show the track. The width is used for both coordinates, so the image is
    // taken as square.
    FanRing ring(FanState{}, 92);
    const QImage image = kittest::render(ring, ring.sizeHint());
    const QColor track = kittest::palette(Field::line, Appearance::dark);
    const int middle = image.width() / 2;
    EXPECT_TRUE(kittest::near(image.pixelColor(middle, middle - 46), track));
    EXPECT_TRUE(kittest::near(image.pixelColor(middle + 46, middle), track));
}

TEST_F(KitRendering, SelectedSegmentIsFilledWithTheAccentGradientAndClicksWrite) {
    int selection = 2;
    int writes = 0;
    // The setter counts every write, so the test can also see writes that do not change the value.
    Binding<int> binding{[&] { return selection; },
                         [&](const int& value) {
                             selection = value;
                             ++writes;
                         }};
    SegmentedChoice<int> choice({{1, "Light"}, {2, "Dark"}, {3, "System"}}, binding);
    const QImage image = kittest::render(choice, choice.sizeHint(), Appearance::light);
    const auto rects = choice.segmentRects();
    ASSERT_EQ(rects.size(), 3u);
    // Probe just inside the capsule's straight edge, left of the text.
    const auto probe = [&](const QRectF& r) {
        // Half the height in from the left edge lies past the capsule's round end.
        return image.pixelColor(QPoint(int(r.left() + r.height() / 2), int(r.top() + 2)));
    };
    const QColor accent = kittest::palette(Field::accent, Appearance::light);
    const QColor accent2 = kittest::palette(Field::accent2, Appearance::light);
    const QColor selected = probe(rects[1]);
    EXPECT_FALSE(kittest::near(selected, kittest::palette(Field::tile, Appearance::light), 20));
    // A blue value between the two blues has distances to them that add up to their own distance.
    // With blues of 200 and 100, a value of 150 gives 50 + 50 = 100, within 100 + 12; a value of
    // 220 gives 20 + 120 = 140 and fails.
    EXPECT_LE(std::abs(selected.blue() - accent.blue()) + std::abs(selected.blue() - accent2.blue()),
              std::abs(accent.blue() - accent2.blue()) + 12)
        << "a colour between accent and accent2";
    EXPECT_TRUE(kittest::near(probe(rects[0]), kittest::palette(Field::tile, Appearance::light)));

    const auto click = [&](QPointF at) {
        // A press and a release at the same local point, sent straight to the widget, make a click
        // without the widget being shown.
        QMouseEvent press(QEvent::MouseButtonPress, at, choice.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, choice.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&choice, &press);
        QApplication::sendEvent(&choice, &release);
    };
    click(rects[2].center());
    EXPECT_EQ(selection, 3);
    click(choice.segmentRects()[2].center());
    EXPECT_EQ(selection, 3);
    EXPECT_EQ(writes, 2) << "clicking the selected segment writes again";
}

TEST_F(KitRendering, SegmentedChoiceMatchingNoOptionSelectsNothing) {
    // 9 matches neither option, so no segment may be drawn as selected.
    int selection = 9;
    SegmentedChoice<int> choice({{1, "A"}, {2, "B"}}, Binding<int>::of(selection));
    EXPECT_EQ(choice.selectedIndex(), -1);
    const QImage image = kittest::render(choice, choice.sizeHint());
    for (const auto& r : choice.segmentRects()) {
        EXPECT_TRUE(kittest::near(image.pixelColor(QPoint(int(r.left() + r.height() / 2), int(r.top() + 2))),
                                  kittest::palette(Field::tile, Appearance::dark)));
    }
}

TEST_F(KitRendering, CardHasSurfaceInsideALineBorderAndRoundCorners) {
    Card card(16);
    // (0,0) lies outside the round corner, (100,0) on the top border and (100,50) inside the card.
    const QImage image = kittest::render(card, {200, 100}, Appearance::light);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner is cut off";
    EXPECT_TRUE(kittest::near(image.pixelColor(100, 0), kittest::palette(Field::line, Appearance::light)));
    EXPECT_TRUE(kittest::near(image.pixelColor(100, 50), kittest::palette(Field::surface, Appearance::light)));
}

// A card redrawn in part, under a child that changed, looks there as it does
// drawn whole: inside, and across its border and corner.
TEST_F(KitRendering, CardDrawnInPartMatchesItsWholeDrawing) {
    // The theme is global and is changed in the loop, so it is saved here and put back at the end.
    const AppTheme kept = Theme::current();
    for (const AppTheme theme : AppTheme::allCases) {
        Theme::setCurrent(theme);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            Card card(16);
            const QImage whole = kittest::render(card, {300, 160}, appearance);
            // One part lies wholly inside the card; the other starts at its top-left corner and
            // takes in the cut corner and the border.
            for (const QRect part : {QRect(40, 30, 200, 90), QRect(0, 0, 60, 40)}) {
                QImage redrawn = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                {
                    QPainter clear(&redrawn);
                    // Source composition replaces the pixels with transparency. The default
                    // SourceOver would leave them unchanged, and a redraw that drew nothing would
                    // then still pass.
                    clear.setCompositionMode(QPainter::CompositionMode_Source);
                    clear.fillRect(part, Qt::transparent);
                }
                // With the part's top-left as the offset and the part as the source region, only
                // that part of the card is drawn, at the same place it has in the whole drawing.
                card.render(&redrawn, part.topLeft(), QRegion(part), QWidget::DrawChildren);
                // The copy is converted to ARGB32 before the comparison because QImage equality
                // also fails on differing formats.
                EXPECT_EQ(redrawn.convertToFormat(QImage::Format_ARGB32).copy(part), whole.copy(part))
                    << theme.id() << " " << static_cast<int>(appearance) << " " << part.x();
            }
        }
    }
    Theme::setCurrent(kept);
}

// A boxed field is drawn like the theme's text areas, in light and dark: a
// tile inside a line border, the corners cut round; no platform frame.
TEST_F(KitRendering, BoxedLineEditIsATileInALineBorderWithRoundCorners) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ThemedLineEdit field;
        field.setBoxed(true);
        const QImage image = kittest::render(field, {200, 30}, appearance);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner is cut off";
        EXPECT_TRUE(kittest::near(image.pixelColor(100, 0), kittest::palette(Field::line, appearance)));
        // y 15 is the middle of the 30-pixel height; the probes are the same as for the card, with
        // the tile colour inside.
        EXPECT_TRUE(kittest::near(image.pixelColor(100, 15), kittest::palette(Field::tile, appearance)));
    }
}

TEST_F(KitRendering, ThemeSwatchPreviewKeepsItsColoursAndFrameFollowsTheThemeInForce) {
    // The swatch previews ocean while graphite is in force, so the preview's colours and the
    // frame's colour can be told apart.
    Theme::setCurrent(AppTheme::graphite);
    ThemeSwatch ocean(AppTheme::ocean, true, nullptr);
    const QImage image = kittest::render(ocean, ocean.sizeHint(), Appearance::light);
    // Inside the preview, below the sample tiles: the ocean background even in a light scheme.
    EXPECT_TRUE(kittest::near(image.pixelColor(image.width() - 20, 60), rgb(0x071423)));
    // The selected frame's border is the accent of the theme in force.
    EXPECT_TRUE(kittest::near(image.pixelColor(image.width() / 2, 0), rgb(0xE8590C), 10));
}

// A disabled button shows no accent and is opaque in both appearances, so
// in dark it does not read as a dimmed but ready primary button.
TEST_F(KitRendering, DisabledButtonsOfEitherKindAreDrawnFlatOnTheTileColour) {
    for (const bool primary : {true, false}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::string(primary ? "primary " : "quiet ") +
                         (appearance == Appearance::dark ? "dark" : "light"));
            MorvaneButton button("Install", primary);
            button.setEnabled(false);
            const QImage image = kittest::render(button, button.sizeHint(), appearance);
            // x 6 at mid-height lies inside the button, clear of its rounded ends.
            const QColor inside = image.pixelColor(6, image.height() / 2);
            EXPECT_EQ(inside.alpha(), 255);
            EXPECT_TRUE(kittest::near(inside, kittest::palette(Field::tile, appearance)))
                << inside.name().toStdString();
        }
    }
}

TEST_F(KitRendering, PressedButtonIsDrawnAtReducedOpacity) {
    MorvaneButton button("Install", true);
    const QImage normal = kittest::render(button, button.sizeHint(), Appearance::light);
    button.setDown(true);
    // The same button, already sized and drawn in light, is drawn again, so being down is the only
    // change between the two images.
    const QImage pressed = kittest::draw(button);
    const QPoint inside(4, normal.height() / 2);
    EXPECT_EQ(normal.pixelColor(inside).alpha(), 255);
    // Reduced opacity shows in the alpha channel: 0.8 × 255 = 204, with a margin of 2 for
    // rounding.
    EXPECT_NEAR(pressed.pixelColor(inside).alpha(), 204, 2);
}

}  // namespace
}  // namespace morvane
