#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MorvaneFanControl/core/theme/Format.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

TEST(Format, CelsiusRoundsHalfAwayFromZero) {
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    const Case cases[] = {
        {72.5, "73 °C"}, {72.4, "72 °C"},     {-0.4, "0 °C"}, {-0.5, "-1 °C"}, {-2.5, "-3 °C"},
        {0.0, "0 °C"},   {std::nullopt, "-"}, {NAN, "-"},     {INFINITY, "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::celsius(c.value), c.text) << (c.value ? *c.value : -999);
    }
}

TEST(Format, PercentAndSpeeds) {
    EXPECT_EQ(Format::percent(49.5), "50 %");
    EXPECT_EQ(Format::percent(-49.5), "-50 %");
    EXPECT_EQ(Format::percent(NAN), "-");
    EXPECT_EQ(Format::rpmShort(0.99), "0");
    EXPECT_EQ(Format::rpmShort(-20), "0");
    EXPECT_EQ(Format::rpmShort(2316.5), "2317");
    EXPECT_EQ(Format::rpmShort(NAN), "-");
    EXPECT_EQ(Format::rpmShort(1e300), "-");
    EXPECT_EQ(Format::rpm(0), L10n::text("format.stopped"));
    EXPECT_EQ(Format::rpm(0.99), L10n::text("format.stopped"));
    EXPECT_EQ(Format::rpm(2316.5), L10n::text("format.rpm", {{"rpm", 2317}}));
    EXPECT_EQ(Format::rpm(2316.5), "2317 rpm");
}

}  // namespace

}  // namespace morvane
