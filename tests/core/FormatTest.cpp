/*
 * Checks the Format helpers that turn temperatures, percentages and fan speeds into display text.
 * The tests cover how values round, what missing or non-finite values show, and which space joins
 * a number to its unit in each language. Chosen sets the L10n language for one scope, so each
 * language case starts from a known choice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MorvaneFanControl/core/theme/Format.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

// A number and its unit never part at the end of a line.
constexpr const char* nbsp = "\u00A0";

// The language is reset to no choice on destruction, so a failed expectation cannot carry a
// language into later tests.
struct Chosen {
    explicit Chosen(std::optional<std::string> code) { L10n::set(std::move(code)); }
    ~Chosen() { L10n::set(std::nullopt); }
};

TEST(Format, CelsiusRoundsHalfAwayFromZero) {
    struct Case {
        std::optional<double> value;
        const char* text;
    };
    // -0.4 rounds to 0 and prints with no minus sign, while -0.5 and -2.5 round away from zero to
    // -1 and -3.
    const Case cases[] = {
        {72.5, "73\u00A0°C"}, {72.4, "72\u00A0°C"}, {-0.4, "0\u00A0°C"}, {-0.5, "-1\u00A0°C"}, {-2.5, "-3\u00A0°C"},
        {0.0, "0\u00A0°C"},   {std::nullopt, "-"},  {NAN, "-"},          {INFINITY, "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::celsius(c.value), c.text) << (c.value ? *c.value : -999);
    }
}

TEST(Format, PercentAndSpeeds) {
    EXPECT_EQ(Format::percent(49.5), std::string("50") + nbsp + "%");
    EXPECT_EQ(Format::percent(-49.5), std::string("-50") + nbsp + "%");
    EXPECT_EQ(Format::percent(NAN), "-");
    // Speeds under 1, and negative ones, show as 0; 1e300 shows "-" just as NaN does.
    EXPECT_EQ(Format::rpmShort(0.99), "0");
    EXPECT_EQ(Format::rpmShort(-20), "0");
    EXPECT_EQ(Format::rpmShort(2316.5), "2317");
    EXPECT_EQ(Format::rpmShort(NAN), "-");
    EXPECT_EQ(Format::rpmShort(1e300), "-");
    EXPECT_EQ(Format::rpm(0), L10n::text("format.stopped"));
    // Under one rpm, the stopped text is shown rather than a number.
    EXPECT_EQ(Format::rpm(0.99), L10n::text("format.stopped"));
    EXPECT_EQ(Format::rpm(2316.5), L10n::text("format.rpm", {{"rpm", 2317}}));
    EXPECT_EQ(Format::rpm(2316.5), std::string("2317") + nbsp + "rpm");
}

// French sets a unit off with the narrow no-break space; every other language
// with the no-break space.
TEST(Format, TheUnitSpaceFollowsTheLanguage) {
    const struct {
        const char* code;
        const char* space;
    } cases[] = {{"fr", "\u202F"}, {"en", "\u00A0"}, {"de", "\u00A0"}, {"ru", "\u00A0"}, {"ja", "\u00A0"}};
    for (const auto& c : cases) {
        // Each case sets its own language, and the next pass replaces it.
        Chosen chosen(c.code);
        EXPECT_EQ(Format::unitSpace(), c.space) << c.code;
        EXPECT_EQ(Format::celsius(71.4), std::string("71") + c.space + "°C") << c.code;
        EXPECT_EQ(Format::percent(31), std::string("31") + c.space + "%") << c.code;
    }
}

}  // namespace

}  // namespace morvane
