/*
 * Checks the helper's log line format: the UTC time stamp in whole seconds, one blank, the message
 * and a line feed.
 */
#include <gtest/gtest.h>

#include "Quellis/support/IsoDate.h"
#include "vek_helper/HelperLog.h"

namespace {

using vek::helperLogLine;

TEST(HelperLog, LineIsTimeStampBlankMessageAndLineFeed) {
    // The extra 700 ms must not reach the stamp, which still reads 12:00:05.
    const Date date = *IsoDate::parse("2026-03-01T12:00:05Z") + std::chrono::milliseconds(700);
    EXPECT_EQ(helperLogLine(date, "start: 2 wentylatory"), "2026-03-01T12:00:05Z start: 2 wentylatory\n");
    // An empty message still keeps the blank before the line feed.
    EXPECT_EQ(helperLogLine(date, ""), "2026-03-01T12:00:05Z \n");
}

}  // namespace
