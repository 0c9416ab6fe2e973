/*
 * Tests writePng, which returns no message on success and a reason on failure: a written picture
 * must read back pixel for pixel, and a failed write must leave an existing file untouched.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "MorvaneFanControl/screens/modes/PngFile.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

TEST(PngFile, WritesAPictureThatReadsBack) {
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "shots" / "overview-dark.png";
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    image.setPixelColor(5, 3, Qt::white);

    ASSERT_EQ(writePng(image, file), std::nullopt);
    const QImage read(QString::fromStdString(file.string()));
    ASSERT_EQ(read.size(), image.size());
    EXPECT_EQ(read.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(read.pixelColor(5, 3), QColor(Qt::white));
}

TEST(PngFile, AFailureKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "shot.png";
    // Puts known bytes at the target so the failed writes below can be seen not to touch them.
    std::ofstream(file) << "old";

    EXPECT_NE(writePng(QImage(), file), std::nullopt);
    // A path below a regular file cannot have its folder made, so this write fails even with a
    // valid image.
    const fs::path blocked = file / "below-a-file.png";
    EXPECT_NE(writePng(QImage(2, 2, QImage::Format_RGB32), blocked), std::nullopt);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

}  // namespace

}  // namespace morvane
