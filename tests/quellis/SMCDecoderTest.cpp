/*
 * Checks that raw SMC bytes become numbers, flags or text, or stay raw, according to their
 * four-character type. Also covers the UTF-8 repair that text decoding relies on. SMCReading ties
 * a key's type and bytes together and decodes them on demand through the same decoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Quellis/smc/SMCDecoder.h"
#include "Quellis/smc/SMCReading.h"
#include "Quellis/smc/Utf8.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

SMCValue number(double value) { return {SMCValue::Number{value}}; }
SMCValue flag(bool value) { return {SMCValue::Flag{value}}; }
SMCValue text(std::string value) { return {SMCValue::Text{std::move(value)}}; }
// A default SMCValue is the raw case: what the decoder returns when no rule reads the bytes.
const SMCValue rawValue{};

TEST(SMCDecoder, DecodesEveryTypeByItsRule) {
    struct Case {
        const char* type;
        Bytes bytes;
        SMCValue value;
    };
    // flt and ioft are little-endian, and ioft is 16.16 fixed point: 0x640000 / 65536 = 100 and
    // 0x8000 / 65536 = 0.5. Integer types are big-endian two's complement, so FF 38 is −200. Every
    // type needs its full width: extra bytes are ignored and fewer give raw. flag is true for any
    // non-zero byte. ch8* stops at the first zero byte and trims blanks at both ends. {fds skips
    // four bytes first and needs at least one after them.
    const Case cases[] = {
        {"flt ", {0x00, 0x00, 0xC8, 0x42}, number(100)},
        {"flt ", {0x00, 0x00, 0xC8, 0x42, 0xFF}, number(100)},
        {"flt ", {0x00, 0x00, 0xC8}, rawValue},
        {"ioft", {0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00}, number(100)},
        {"ioft", {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, number(0.5)},
        {"ioft", {0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00}, rawValue},
        {"ui8 ", {0xFF}, number(255)},
        {"ui16", {0x12, 0x34, 0xFF}, number(4660)},
        {"ui32", {0x00, 0x01, 0x00, 0x00}, number(65536)},
        {"ui32", {0x12, 0x34}, rawValue},
        {"ui64", {0, 0, 0, 1, 0, 0, 0, 0}, number(4294967296.0)},
        {"ui64", {0, 0, 0, 1, 0, 0, 0}, rawValue},
        {"si8 ", {0xFF}, number(-1)},
        {"si16", {0xFF, 0x38}, number(-200)},
        {"si32", {0x80, 0x00, 0x00, 0x00}, number(-2147483648.0)},
        {"si64", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, number(-2)},
        {"si8 ", {}, rawValue},
        {"flag", {0x00}, flag(false)},
        {"flag", {0x02}, flag(true)},
        {"flag", {}, rawValue},
        {"ch8*", {' ', 'A', 'B', ' ', 0x00, 'x'}, text("AB")},
        {"ch8*", {'\t', 'A', ' ', ' '}, text("\tA")},  // only blanks are trimmed
        {"ch8*", {}, text("")},
        {"ch8*",
         {'A', 0xFF, 'B'},
         text("A\xEF\xBF\xBD"
              "B")},
        {"{fds", {0, 0, 0, 0, ' ', 'L', 'e', 'f', 't', 0, 'x'}, text("Left")},
        {"{fds", {0, 0, 0, 0, 'R'}, text("R")},
        {"{fds", {0, 0, 0, 0}, rawValue},
        {"sp78", {0x3C, 0x80}, number(60.5)},
        {"sp78", {0xFF, 0x00}, number(-1)},
        {"fpe2", {0x1F, 0x40}, number(2000)},
        {"fp88", {0xFF, 0x00}, number(255)},  // unsigned
        {"sp0f", {0x80, 0x00}, number(-1)},   // fifteen fraction bits
        {"sp78", {0x3C}, rawValue},
        {"sp7A", {0x3C, 0x80}, rawValue},  // fraction digits are lower case only
        {"spg8", {0x3C, 0x80}, rawValue},
        {"sP78", {0x3C, 0x80}, rawValue},
        {"sp78 ", {0x3C, 0x80}, rawValue},  // not four characters
        {"hex_", {0x01, 0x02}, rawValue},
        {"", {0x01, 0x02}, rawValue},
    };
    // For the sp and fp families the fourth character is a lower-case hex digit giving the
    // fraction bits, and fp is unsigned. So sp78 3C 80 is 0x3C80 / 256 = 60.5, sp0f 80 00 is
    // −32768 / 32768 = −1, and fpe2 1F 40 is 8000 / 4 = 2000. Any other spelling or length stays
    // raw.
    for (const auto& c : cases) {
        EXPECT_EQ(SMCDecoder::decode(c.type, c.bytes), c.value)
            << '"' << c.type << "\" " << testing::PrintToString(c.bytes);
    }
}

TEST(SMCDecoder, FloatsThatAreNotNumbersStayNumbers) {
    // The decoder passes them on; the readers are the ones that refuse them.
    const auto nan = SMCDecoder::decode("flt ", Bytes{0x00, 0x00, 0xC0, 0x7F}).number();
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(SMCDecoder::decode("flt ", Bytes{0x00, 0x00, 0x80, 0x7F}).number(), INFINITY);
}

TEST(SMCValue, NumberIsThePayloadOfTheNumberCaseOnly) {
    // number() yields only the Number payload. Values of different cases never compare equal, not
    // even flag true against number 1.
    EXPECT_EQ(number(3).number(), 3.0);
    EXPECT_EQ(flag(true).number(), std::nullopt);
    EXPECT_EQ(text("3").number(), std::nullopt);
    EXPECT_EQ(rawValue.number(), std::nullopt);
    EXPECT_NE(number(1), flag(true));
    EXPECT_NE(text("a"), text("b"));
}

TEST(SMCReading, HexAndValueOfTheBytesAsRead) {
    // value() decodes the bytes by their type: sp78 0x3C0A / 256 = 60.0390625. hex joins
    // upper-case byte pairs with blanks.
    SMCReading reading{FourCC("TC0P"), FourCC("sp78"), 2, 0x80, {0x3C, 0x0A}};
    EXPECT_EQ(reading.hex(), "3C 0A");
    EXPECT_EQ(reading.value(), number(60.0390625));
    reading.bytes.clear();
    EXPECT_EQ(reading.hex(), "");
    EXPECT_EQ(reading.value(), rawValue);
}

TEST(Utf8, ReplacesEachMaximalInvalidSequence) {
    struct Case {
        std::string bytes, text;
    };
    const std::string r = "\xEF\xBF\xBD";
    // A valid prefix cut short becomes a single replacement. A sequence that is invalid from its
    // lead byte on (an overlong lead, a surrogate, or a code point past U+10FFFF) gets one
    // replacement for each of its bytes.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x94\xA5", "\xF0\x9F\x94\xA5"},
        {"a\x80z", "a" + r + "z"},
        {"\xE2\x82", r},  // cut short: one replacement
        {"\xE2\x82z", r + "z"},
        {"\xC0\xAF", r + r},                  // overlong lead
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"\xFF", r},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8::repaired(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

}  // namespace
