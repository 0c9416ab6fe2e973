// The log's texts character for character: the other tests find lines through
// the same table, so a slip in a text shows here once.

#include <gtest/gtest.h>

#include "vek_helper/HelperLines.h"

namespace {

using namespace vek;

// Each row pairs a builder call with the exact text expected, so changing any text means changing
// this row and whatever reads the log together.
TEST(HelperLines, TextsAsTheApplicationAndTheReportsReadThem) {
    struct Case {
        std::string line, expected;
    };
    // The rows pin details that are easy to miss: the fan count is printed as given, with the same
    // wording even for 1; the boolean only chooses between two fixed words; the fuse temperature
    // 101.7 appears as 101; and notRoot is the only text that ends in a line feed.
    const Case cases[] = {
        {HelperLines::start(2, 14, true), "start: 2 wentylatory, 14 kluczy temperatur, Ftst: jest"},
        {HelperLines::start(1, 0, false), "start: 1 wentylatory, 0 kluczy temperatur, Ftst: brak"},
        {HelperLines::released(ReleaseReason::start), "sterowanie oddane systemowi (start)"},
        {HelperLines::released(ReleaseReason::watchdog),
         "sterowanie oddane systemowi (aplikacja nie odpowiada od 10 s)"},
        {HelperLines::released(ReleaseReason::fuse, 101.7), "sterowanie oddane systemowi (bezpiecznik, 101 °C)"},
        {HelperLines::released(ReleaseReason::appRequest), "sterowanie oddane systemowi (prośba aplikacji)"},
        {HelperLines::released(ReleaseReason::appClosed), "sterowanie oddane systemowi (aplikacja zamknięta)"},
        {HelperLines::released(ReleaseReason::sleep), "sterowanie oddane systemowi (uśpienie)"},
        {HelperLines::released(ReleaseReason::shutdown), "sterowanie oddane systemowi (koniec pracy helpera)"},
        {HelperLines::reasserted(1), "system przywrócił tryb automatyczny wentylatora 1, ustawiam ponownie"},
        {HelperLines::setFailed(0, "SMC 0x84"), "nie udało się ustawić wentylatora 0: SMC 0x84"},
        {HelperLines::cannotOpenSMC("IOKit 0xE00002F0"), "nie da się otworzyć SMC: IOKit 0xE00002F0"},
        {HelperLines::adHocBuild(),
         "helper podpisany ad-hoc: przyjmuje każdą aplikację o identyfikatorze dev.morvane.fancontrol (build "
         "deweloperski)"},
        {HelperLines::connectionRefused(65534, 812, "peer refused: code is not signed"),
         "odrzucono połączenie (użytkownik 65534, proces 812): peer refused: code is not signed"},
        {HelperLines::connectionsRefused(1999), "odrzucono kolejne połączenia w ciągu minuty: 1999"},
        {std::string(HelperLines::notRoot), "vek-helper działa tylko jako root (LaunchDaemon).\n"},
    };
    // A failing row reports both strings, so a one-character slip shows directly in the output.
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

// whole truncates toward zero: 100.99 gives 100 and -3.7 gives -3, not -4. -0.5 gives 0 with no
// minus sign, and infinity prints as inf instead of failing.
TEST(HelperLines, WholeUnitsAreTruncatedTowardZero) {
    EXPECT_EQ(HelperLines::whole(100.99), "100");
    EXPECT_EQ(HelperLines::whole(-0.5), "0");
    EXPECT_EQ(HelperLines::whole(-3.7), "-3");
    EXPECT_EQ(HelperLines::whole(INFINITY), "inf");
}

}  // namespace
