/*
 * Checks how FourCC packs, prints, orders and hashes key codes, and how SMCError splits its 32-bit
 * code into either an SMC result byte or a plain IOKit code.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Quellis/smc/FourCC.h"
#include "Quellis/smc/SMCError.h"

namespace {

TEST(FourCC, PacksTheFirstFourBytesPaddedWithBlanks) {
    struct Case {
        const char* text;
        std::uint32_t raw;
    };
    // The first byte takes the most significant position. Short text is padded with blanks, and
    // anything past four bytes is dropped.
    const Case cases[] = {
        {"Tp0a", 0x54703061},
        {"FNum", 0x464E756D},
        {"#KEY", 0x234B4559},
        {"ab", 0x61622020},
        {"", 0x20202020},
        {"#KEY123", 0x234B4559},
        // A multi-byte character may be cut in the middle: its bytes count, not its characters.
        {"T\xC3\xA9xyz", 0x54C3A978},
    };
    for (const auto& c : cases) EXPECT_EQ(FourCC(c.text).raw, c.raw) << '"' << c.text << '"';
}

TEST(FourCC, DescriptionShowsUnprintableBytesAsQuestionMarks) {
    // Bytes outside the printable range, 0x00 and 0x7F here, show as "?", while blanks are kept.
    EXPECT_EQ(FourCC(0x00415A7Fu).description(), "?AZ?");
    EXPECT_EQ(FourCC(0x20414220u).description(), " AB ");
    EXPECT_EQ(FourCC("TaLP").description(), "TaLP");
}

TEST(FourCC, OrdersAsAnUnsignedNumberAndHashesByValue) {
    EXPECT_LT(FourCC(0x7FFFFFFFu), FourCC(0x80000000u));
    // The same value built from text and from a number hashes and compares equal, so the set holds
    // one element.
    const std::unordered_set<FourCC> codes{FourCC("Tp01"), FourCC(0x54703031u)};
    EXPECT_EQ(codes.size(), 1u);
}

TEST(SMCError, TellsSMCResultsFromIOKitCodes) {
    struct Case {
        std::int32_t code;
        std::optional<std::uint8_t> result;
        const char* description;
    };
    // Only codes 0x10000 through 0x100FF carry an SMC result, which is their low byte, printed in
    // upper-case hex without leading zeros, so 0x10005 reads "SMC 0x5". Every other code, 0x10100
    // included, is reported as an IOKit code.
    const Case cases[] = {
        {0x10084, 0x84, "SMC 0x84"},
        {0x10005, 0x05, "SMC 0x5"},
        {0x100FF, 0xFF, "SMC 0xFF"},
        {0x10000, 0x00, "SMC 0x0"},
        {0x10100, std::nullopt, "IOKit 0x10100"},
        {static_cast<std::int32_t>(0xE00002F0), std::nullopt, "IOKit 0xE00002F0"},
        {static_cast<std::int32_t>(0xE00002C1), std::nullopt, "IOKit 0xE00002C1"},
    };
    for (const auto& c : cases) {
        const SMCError error(c.code);
        EXPECT_EQ(error.smcResult(), c.result) << c.description;
        EXPECT_EQ(error.description(), c.description);
        EXPECT_STREQ(error.what(), c.description);
    }
    EXPECT_TRUE(SMCError(0x10084).isKeyNotFound());
    EXPECT_FALSE(SMCError(0x10085).isKeyNotFound());
}

}  // namespace
