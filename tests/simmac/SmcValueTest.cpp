/*
 * Tests the number codec for SMC types: the exact bytes each type lays out, clamping of values out
 * of range, and which types or inputs give no number. Also tests the four-character key codes and
 * the readable descriptions of raw values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "simmac/SmcValue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SmcValue, NumbersEncodeAsTheirTypesLayOutBytes) {
    struct Case {
        const char* type;
        double value;
        Bytes bytes;
    };
    const Case cases[] = {
        {"flt ", 100.0, {0x00, 0x00, 0xC8, 0x42}},
        {"ioft", 100.0, {0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"sp78", 60.5, {0x3C, 0x80}},
        {"sp78", -1.0, {0xFF, 0x00}},
        {"fpe2", 2000.0, {0x1F, 0x40}},
        {"ui16", 4660, {0x12, 0x34}},
        {"si16", -200, {0xFF, 0x38}},
        {"si8 ", -1, {0xFF}},
        {"ui32", 70000, {0x00, 0x01, 0x11, 0x70}},
        {"flag", 1, {0x01}},
        // Out of range values clamp to the type instead of wrapping.
        {"ui8 ", 300, {0xFF}},
        {"ui8 ", -4, {0x00}},
        {"si8 ", -300, {0x80}},
        {"sp78", 1000, {0x7F, 0xFF}},
    };
    // The round trip re-encodes the decoded value rather than comparing numbers; for example "ui8
    // " 300 clamps to {0xFF}, which decodes to 255, not 300, yet encodes back to {0xFF}.
    for (const auto& c : cases) {
        EXPECT_EQ(simmac::encodeNumber(c.type, c.value), c.bytes) << c.type << " " << c.value;
        const auto back = simmac::decodeNumber(c.type, c.bytes);
        ASSERT_TRUE(back.has_value()) << c.type;
        EXPECT_EQ(simmac::encodeNumber(c.type, *back), c.bytes) << c.type << " round trip";
    }
}

TEST(SmcValue, OtherTypesAndShortOrBadInputAreNoNumber) {
    // None for a type that is not numeric, an unknown type code, a NaN value, bytes too short for
    // the type (three for "flt "), and a struct type.
    EXPECT_FALSE(simmac::encodeNumber("ch8*", 1));
    EXPECT_FALSE(simmac::encodeNumber("sp7A", 1));  // fraction digits are lower case only
    EXPECT_FALSE(simmac::encodeNumber("flt ", NAN));
    EXPECT_FALSE(simmac::decodeNumber("flt ", Bytes{0, 0, 0xC8}));
    EXPECT_FALSE(simmac::decodeNumber("{fds", Bytes(8)));
}

TEST(SmcValue, FourCharacterCodes) {
    // The first character lands in the most significant byte: '#' is 0x23 and 'Y' is 0x59.
    EXPECT_EQ(simmac::smc::keyCode("#KEY"), 0x234B4559u);
    // Text shorter than four characters is padded with spaces.
    EXPECT_EQ(simmac::smc::keyCode("ab"), simmac::smc::keyCode("ab  "));
    // Bytes that cannot be printed, here 0x00 and 0x7F, show as '?'.
    EXPECT_EQ(simmac::smc::keyCodeText(0x00415A7F), "?AZ?");
    EXPECT_TRUE(simmac::smc::isKeyCodeText("flt "));
    EXPECT_FALSE(simmac::smc::isKeyCodeText("flt"));
}

TEST(SmcValue, DescriptionsReadAsAPersonWould) {
    EXPECT_EQ(simmac::describeValue("flt ", Bytes{0x00, 0x00, 0xC8, 0x42}), "100");
    EXPECT_EQ(simmac::describeValue("flag", Bytes{0}), "false");
    // The leading space is dropped and the text stops at the first zero byte, so 'x' never shows.
    EXPECT_EQ(simmac::describeValue("ch8*", Bytes{' ', 'J', '4', 0, 'x'}), "\"J4\"");
    // The text after the four leading zero bytes is read up to the next zero byte.
    EXPECT_EQ(simmac::describeValue("{fds", Bytes{0, 0, 0, 0, 'L', 'e', 'f', 't', 0}), "\"Left\"");
    EXPECT_EQ(simmac::describeValue("hex_", Bytes{0x0A, 0xFF}), "0A FF");
}

}  // namespace
