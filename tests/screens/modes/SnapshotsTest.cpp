/*
 * Tests Snapshots::run and Snapshots::render. Recorder supplies a job whose view maker records the
 * language and theme in force, whose renderer returns 1024 bytes or nothing for one named picture,
 * and whose printer collects lines. Each run is then checked for the files it writes, the lines it
 * prints, its result, and the language and theme it leaves behind. The render tests draw real
 * widgets and decode the PNG bytes to check size, scale, child placement and appearance.
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/modes/Snapshots.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// What one view was made in, and how it was rendered.
struct Made {
    std::string shot;
    std::string language;
    AppTheme theme;
    // Set by the renderer, which runs after the view for the same picture is made.
    bool dark = false;
};

// A run whose views and renderer only record, with one render that fails.
struct Recorder {
    std::vector<Made> made;
    std::vector<std::string> lines;
    std::string failing;  // "rules-de": the render that gives nothing

    Snapshots::Job job() {
        Snapshots::Job job;
        job.view = [this](const std::string& shot) {
            // The language and theme are read when the view is made, which is how the test sees
            // what run switched to for each picture.
            made.push_back({shot, L10n::current(), Theme::current()});
            return std::make_unique<QWidget>();
        };
        job.render = [this](QWidget&, const Snapshots::Shot& shot, bool dark) -> std::optional<QByteArray> {
            made.back().dark = dark;
            // Only the picture whose name and language join to failing, made while the morvane
            // theme is in force, gives nothing.
            if (shot.name + "-" + made.back().language == failing && made.back().theme == AppTheme::morvane) return {};
            // 1024 bytes per picture make each written one count 1 KB, so 85 pictures sum to 85
            // KB.
            return QByteArray(1024, 'x');
        };
        job.print = [this](const std::string& line) { lines.push_back(line); };
        return job;
    }
};

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Snapshots, WritesEveryLanguageAndThemePictureAndRestoresLanguageAndTheme) {
    QTemporaryDir temporary;
    const fs::path folder = fs::path(temporary.path().toStdString()) / "new" / "shots";
    L10n::set("de");
    Theme::setCurrent(AppTheme::ocean);
    Recorder recorder;

    EXPECT_TRUE(Snapshots::run(folder, recorder.job()));

    // 15 languages times 5 shots give 75 files, and 2 languages times 5 themes give 10 more, 85 in
    // all.
    std::set<std::string> expected;
    for (const auto& code : L10n::languages())
        for (const char* shot : {"overview", "profiles", "sensors", "rules", "menu"})
            expected.insert(std::string(shot) + "-" + code + ".png");
    for (const char* code : {"en", "pl"})
        for (const char* theme : {"morvane", "graphite", "ocean", "terminal", "paper"})
            expected.insert(std::string("theme-") + theme + "-" + code + ".png");
    EXPECT_EQ(filesIn(folder), expected);
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"Zrzuty: 15 języków i 5 motywów, 85 KB"});

    // Each view is made in the language and theme of its picture; theme
    // pictures are dark but for the two light themes.
    ASSERT_EQ(recorder.made.size(), 85u);
    // Views are made language by language, five shots each, so index 7 is the second language's
    // third shot: 7 = 5 × 1 + 2.
    EXPECT_EQ(recorder.made[7].language, L10n::languages()[1]);
    EXPECT_EQ(recorder.made[7].shot, "sensors");
    for (std::size_t k = 0; k < 75; ++k) EXPECT_TRUE(recorder.made[k].dark) << k;
    std::map<AppTheme::Value, bool> dark;
    for (std::size_t k = 75; k < 85; ++k) {
        EXPECT_EQ(recorder.made[k].shot, "overview");
        // Theme pictures run English first: indices 75 to 79 are en, 80 to 84 are pl.
        EXPECT_EQ(recorder.made[k].language, k < 80 ? "en" : "pl");
        dark[recorder.made[k].theme] = recorder.made[k].dark;
    }
    EXPECT_EQ(dark, (std::map<AppTheme::Value, bool>{{AppTheme::morvane, true},
                                                     {AppTheme::graphite, false},
                                                     {AppTheme::ocean, true},
                                                     {AppTheme::terminal, true},
                                                     {AppTheme::paper, false}}));

    // The test set de and ocean before the run, yet afterwards finds the morvane theme and the
    // system language, not what was in force before.
    EXPECT_EQ(Theme::current(), AppTheme::morvane);
    EXPECT_EQ(L10n::current(), L10n::system());
}

TEST(Snapshots, AFailedRenderIsNamedAndFailsTheRunButTheOthersAreWritten) {
    QTemporaryDir temporary;
    const fs::path folder(temporary.path().toStdString());
    Recorder recorder;
    recorder.failing = "rules-de";

    EXPECT_FALSE(Snapshots::run(folder, recorder.job()));

    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"Zrzut rules-de: nie udało się", "Zrzuty: 15 języków i 5 motywów, 84 KB"}));
    // The failed render is neither written nor counted: 84 files and 84 KB.
    EXPECT_EQ(filesIn(folder).size(), 84u);
    EXPECT_FALSE(fs::exists(folder / "rules-de.png"));
}

TEST(Snapshots, PicturesThatCannotBeWrittenAreNamedNotCountedAndFailTheRun) {
    QTemporaryDir temporary;
    const fs::path blocker = fs::path(temporary.path().toStdString()) / "a-file";
    std::ofstream(blocker) << "not a folder";
    Recorder recorder;

    EXPECT_FALSE(Snapshots::run(blocker / "shots", recorder.job()));

    // Each of the 85 pictures prints its own failure before the summary, giving 86 lines, with the
    // last picture at index 84 and nothing counted.
    ASSERT_EQ(recorder.lines.size(), 86u);
    EXPECT_EQ(recorder.lines.front(), "Zrzut overview-" + L10n::languages().front() + ": nie udało się zapisać");
    EXPECT_EQ(recorder.lines[84], "Zrzut theme-paper-pl: nie udało się zapisać");
    EXPECT_EQ(recorder.lines.back(), "Zrzuty: 15 języków i 5 motywów, 0 KB");
}

TEST(Snapshots, RunningTwiceReplacesThePictures) {
    QTemporaryDir temporary;
    const fs::path folder(temporary.path().toStdString());
    std::ofstream(folder / "menu-pl.png") << "old";
    Recorder recorder;
    ASSERT_TRUE(Snapshots::run(folder, recorder.job()));
    // The old three-byte file is replaced by the recorded 1024 bytes.
    EXPECT_EQ(fs::file_size(folder / "menu-pl.png"), 1024u);
}

// A view that paints its own colour and has a content of 37 points.
class Swatch : public QWidget {
public:
    // With no margins, the view's own height hint is the content's fixed 37 points.
    Swatch() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        content->setFixedHeight(37);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 140, 60)); }
};

TEST(Snapshots, RenderDrawsAtTheShotsSizeAndScale) {
    struct Case {
        Snapshots::Shot shot;
        QSize pixels;
    };
    // A shot height of 0 means the view's own height: the menu case draws 320 by 37 points at
    // scale 2, so 640 by 74 pixels.
    for (const Case& c : {Case{{"wide", 110, 76, 1}, QSize(110, 76)}, Case{{"menu", 320, 0, 2}, QSize(640, 74)}}) {
        Swatch view;
        const auto data = Snapshots::render(view, c.shot, true);
        ASSERT_TRUE(data) << c.shot.name;
        const QImage image = QImage::fromData(*data, "PNG");
        EXPECT_EQ(image.size(), c.pixels) << c.shot.name;
        // The bottom-right pixel holds the swatch colour only if the paint covered the whole
        // image.
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(20, 140, 60)) << c.shot.name;
        EXPECT_FALSE(view.isVisible());
    }
}

TEST(Snapshots, RenderDrawsAChildWithAnEffectWhereItLies) {
    struct Red : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    };
    QWidget view;
    auto* box = new QWidget(&view);
    box->setGeometry(30, 20, 60, 50);
    auto* red = new Red;
    red->setParent(box);
    red->setGeometry(10, 10, 20, 20);
    auto* effect = new QGraphicsOpacityEffect(red);  // as a screen dims a card it disables
    effect->setOpacity(1);
    red->setGraphicsEffect(effect);
    const auto data = Snapshots::render(view, {"effect", 120, 80, 1}, true);
    ASSERT_TRUE(data);
    const QImage image = QImage::fromData(*data, "PNG");
    // The red child lies at 30+10, 20+10, so 40 to 60 across and 30 to 50 down, and 45, 35 is
    // inside it; drawn at twice that offset, 80 to 100 and 60 to 80, it would cover 85, 65.
    EXPECT_EQ(image.pixelColor(45, 35), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(85, 65), QColor(Qt::red)) << "drawn at twice its offset";
}

TEST(Snapshots, RenderDrawsWithTheAskedAppearance) {
    Swatch view;
    // render sets the asked appearance on the view itself, where kit::appearance reads it
    // afterwards.
    ASSERT_TRUE(Snapshots::render(view, {"light", 20, 10, 1}, false));
    EXPECT_EQ(kit::appearance(&view), Appearance::light);
    ASSERT_TRUE(Snapshots::render(view, {"dark", 20, 10, 1}, true));
    EXPECT_EQ(kit::appearance(&view), Appearance::dark);
}

}  // namespace
}  // namespace morvane
