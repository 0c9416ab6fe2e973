/*
 * Tests how EULA::open picks the licence text for the current language, that the built bundle
 * ships the expected licence files, and what the desktop opener does when nothing can open a file.
 * The fixture points MORVANE_RESOURCES at a temporary folder in SetUp and restores the earlier
 * value in TearDown. It collects every URL handed to the opener, and put writes a small licence
 * file under that folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "MorvaneFanControl/screens/update/EULA.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

// Points the resource lookup at a folder for the life of the fixture.
class EULATest : public testing::Test {
protected:
    void SetUp() override {
        // The old value is kept only if one was set, so TearDown can tell "unset" from any value
        // and unset it again.
        if (const char* old = std::getenv("MORVANE_RESOURCES")) saved_ = old;
        ::setenv("MORVANE_RESOURCES", folder_.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("MORVANE_RESOURCES", saved_->c_str(), 1);
        else
            ::unsetenv("MORVANE_RESOURCES");
        // The language is reset so that the L10n::set calls in a test do not carry into later
        // tests.
        L10n::set(std::nullopt);
    }
    std::filesystem::path put(const std::string& relative) {
        const std::filesystem::path path = folder_.filePath(QString::fromStdString(relative)).toStdString();
        // Nested paths such as EULA/pl.txt need their folder made first.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "licence\n";
        return path;
    }
    std::vector<QUrl> opened;
    EULA::Opener opener = [this](const QUrl& url) { opened.push_back(url); };

private:
    QTemporaryDir folder_;
    std::optional<std::string> saved_;
};

// The choice runs in order: no file opens nothing, only EULA.txt opens it, a file for the current
// language wins over it, and a language without a file falls back to it.
TEST_F(EULATest, OpensTheLanguagesTextThenTheDefaultThenNothing) {
    L10n::set("pl");
    EULA::open(opener);
    EXPECT_TRUE(opened.empty()) << "no licence file at all: nothing happens";

    const auto fallback = put("EULA.txt");
    EULA::open(opener);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QString::fromStdString(fallback.string())));

    const auto polish = put("EULA/pl.txt");
    EULA::open(opener);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QString::fromStdString(polish.string())));

    // No EULA/ja.txt was written, so Japanese must fall back to EULA.txt.
    L10n::set("ja");
    EULA::open(opener);
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QString::fromStdString(fallback.string())))
        << "a language without its own text gets the default";
}

TEST(EULAShipped, TheBundleShipsEnglishPolishAndTheEnglishTextAsTheDefault) {
    const std::filesystem::path resources = MORVANE_BUNDLE_DIR "/Contents/Resources";
    for (const char* file : {"EULA/en.txt", "EULA/pl.txt", "EULA.txt"})
        EXPECT_TRUE(std::filesystem::is_regular_file(resources / file)) << file;
    const auto read = [](const std::filesystem::path& path) {
        // Both files are read as raw bytes, so the comparison below needs byte-for-byte equality.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_FALSE(read(resources / "EULA/en.txt").empty());
    EXPECT_EQ(read(resources / "EULA.txt"), read(resources / "EULA/en.txt"));
}

// With nothing on the desktop to open files (no opener on the search path),
// the user is told where the licence is, in the bundle's own words.
TEST_F(EULATest, DesktopOpenerThatNothingAnswersSaysWhereTheFileIs) {
    const auto licence = put("EULA/en.txt");
    // TearDown runs early to put the resource lookup back, so the message takes its words from the
    // bundle rather than from the temporary folder. The licence file stays on disk while the
    // fixture lives.
    TearDown();
    // PATH may be unset, in which case getenv returns null and an empty string is restored.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    QTemporaryDir empty;
    ::setenv("PATH", empty.path().toLocal8Bit().constData(), 1);
    EULA::desktopOpener()(QUrl::fromLocalFile(QString::fromStdString(licence.string())));
    ::setenv("PATH", path.c_str(), 1);

    QMessageBox* told = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "open.nothingOpens") told = qobject_cast<QMessageBox*>(widget);
    ASSERT_NE(told, nullptr) << "nothing says where the licence is";
    EXPECT_TRUE(told->isVisible());
    EXPECT_TRUE(told->text().contains(QString::fromStdString(licence.string()))) << told->text().toStdString();
    // A text equal to the key would mean the lookup found no translation.
    EXPECT_NE(told->text().toStdString(), "open.nothingOpens") << "no text for the key";
    told->close();
}

}  // namespace
}  // namespace morvane
