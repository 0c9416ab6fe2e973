/*
 * Checks the exact Polish lines ModeLines builds from benchmark timings and snapshot totals:
 * timings that go in as CPU and wall-clock pairs come out with a fixed number of decimals, and
 * byte totals come out as whole kilobytes.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/modes/ModeLines.h"

namespace morvane {
namespace {

TEST(ModeLines, PrintTheBenchmarkFiguresWithTheirFormats) {
    EXPECT_EQ(ModeLines::noSmc(), "Odczyt czujników: brak dostępu do SMC");
    // Reads take two decimals, so 0.125 is expected as 0.12 and 2.005 as 2.00.
    EXPECT_EQ(ModeLines::reads({0.125, 2.005}, 17),
              "Odczyt czujników: 0.12 ms CPU (2.00 ms zegara) na odczyt, 17 czujników");
    EXPECT_EQ(ModeLines::readsParts({0.5, 1}, {12.345, 0}),
              "  w tym HID: 0.50 ms CPU (1.00 ms zegara); sam SMC z wentylatorami: 12.35 ms CPU (0.00 ms zegara)");
    EXPECT_EQ(ModeLines::overview({3.25, 10.05}),
              "Odświeżenie Przeglądu (600 punktów historii): 3.2 ms CPU, z narysowaniem do bitmapy 10.1 ms");
    EXPECT_EQ(ModeLines::chart({0, 0}, 1.96), "  sam wykres: 0.0 ms (z bitmapą 0.0 ms); bez nowych danych: 2.0 ms");
}

TEST(ModeLines, NameTheFailedShotAndSumWholeKilobytes) {
    EXPECT_EQ(ModeLines::shotNotRendered("menu", "zh"), "Zrzut menu-zh: nie udało się");
    EXPECT_EQ(ModeLines::shotNotWritten("theme-ocean", "pl"), "Zrzut theme-ocean-pl: nie udało się zapisać");
    // 2047 bytes give 1 KB and 1023 give 0, so kilobytes are cut down, not rounded.
    EXPECT_EQ(ModeLines::snapshotsSummary(15, 5, 2047), "Zrzuty: 15 języków i 5 motywów, 1 KB");
    EXPECT_EQ(ModeLines::snapshotsSummary(15, 5, 1023), "Zrzuty: 15 języków i 5 motywów, 0 KB");
}

}  // namespace
}  // namespace morvane
