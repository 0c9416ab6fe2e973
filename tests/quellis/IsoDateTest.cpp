/*
 * Checks that IsoDate writes a Date as a UTC text of whole seconds and parses back only that exact
 * form. Every other shape, and every out-of-range field, gives no value.
 */
#include <gtest/gtest.h>

#include "Quellis/support/IsoDate.h"

namespace {

using namespace std::chrono;

TEST(IsoDate, WritesWholeSecondsInUtc) {
    const Date date = sys_days{2026y / March / 1} + 12h + 5s + 700ms;
    EXPECT_EQ(IsoDate::format(date), "2026-03-01T12:00:05Z");
    EXPECT_EQ(IsoDate::format(Date{}), "1970-01-01T00:00:00Z");
    // The fraction of a second is dropped toward the earlier second. So 300 ms before the epoch
    // lands on the last second of the previous day, not on the epoch itself.
    EXPECT_EQ(IsoDate::format(Date{} - 300ms), "1969-12-31T23:59:59Z");
}

TEST(IsoDate, ReadsOnlyTheFormItWrites) {
    EXPECT_EQ(IsoDate::parse("2026-03-01T12:00:05Z"), Date{sys_days{2026y / March / 1} + 12h + 5s});
    EXPECT_EQ(IsoDate::parse("2024-02-29T23:59:59Z"), Date{sys_days{2024y / February / 29} + 23h + 59min + 59s});
    // Each bad text breaks one rule: a fraction, an offset, a missing or lowercase Z, a space
    // separator, an out-of-range month, hour, minute or second, 29 February in a non-leap year, an
    // unpadded month, a sign, empty input, or one of the two extreme years listed.
    for (const char* bad :
         {"2026-03-01T12:00:05.7Z", "2026-03-01T12:00:05+00:00", "2026-03-01T12:00:05", "2026-03-01 12:00:05Z",
          "2026-13-01T12:00:05Z", "2025-02-29T12:00:05Z", "2026-03-01T24:00:00Z", "2026-03-01T12:60:00Z",
          "2026-03-01T12:00:60Z", "2026-3-01T12:00:05Z", "+026-03-01T12:00:05Z", "", "2026-03-01T12:00:05z",
          "9999-12-31T23:59:59Z", "0001-01-01T00:00:00Z"}) {
        EXPECT_FALSE(IsoDate::parse(bad)) << bad;
    }
}

}  // namespace
