/*
 * Tests HelperInfo's version check and HelperCoding's JSON for target lists and helper status:
 * what is encoded, what is left out, what round-trips and which inputs throw DecodeError or
 * EncodeError. tripped builds a status with every optional field set, and the tests vary it or
 * compare against it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Quellis/protocol/HelperCoding.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/IsoDate.h"

namespace {

using namespace std::chrono_literals;

// The parse result is dereferenced, so every text given must be a valid date.
Date at(const char* text) { return *IsoDate::parse(text); }

// Every optional field is set, so a round trip checks each one.
HelperStatus tripped() {
    return HelperStatus{"2", {0, 1}, at("2026-03-01T12:00:05Z"), 101.5, 3, "set:F0Md", "certificate"};
}

TEST(HelperInfo, OnlyTheOwnVersionIsCompatible) {
    using C = HelperInfo::Compatibility;
    EXPECT_EQ(HelperInfo::compatibility("2"), C::current);
    // Only the exact string "2" is current; a trailing space, "20" or an older or newer number are
    // all incompatible.
    for (const char* version : {"1", "", "2 ", "20", "3"})
        EXPECT_EQ(HelperInfo::compatibility(version), C::incompatible);
}

TEST(HelperCoding, TargetsLeaveOutAbsentRpm) {
    const auto targets = HelperCoding::decodeTargets(R"([{"fan":0,"rpm":2400},{"fan":1},{"fan":2,"rpm":null}])");
    ASSERT_EQ(targets, (std::vector<FanTarget>{{0, 2400}, {1, std::nullopt}, {2, std::nullopt}}));
    // An absent rpm is left out on encoding rather than written as null, and whole speeds are
    // written with ".0".
    EXPECT_EQ(HelperCoding::encodeTargets(targets), R"([{"fan":0,"rpm":2400.0},{"fan":1},{"fan":2}])");
    EXPECT_EQ(HelperCoding::encodeTargets({}), "[]");
}

TEST(HelperCoding, BadTargetListsFail) {
    // Lists must be arrays of objects with an integer "fan" and, if present, a numeric "rpm";
    // 1e400 is too large for a double and fails.
    for (const char* data : {"", "not json", "{}", R"({"fan":0})", R"([{"rpm":2400}])", R"([{"fan":0.5}])",
                             R"([{"fan":true}])", R"([{"fan":"0"}])", R"([{"fan":0,"rpm":"2400"}])",
                             R"([{"fan":0,"rpm":false}])", R"([{"fan":0,"rpm":1e400}])", R"([7])"}) {
        EXPECT_THROW(HelperCoding::decodeTargets(data), DecodeError) << data;
    }
}

TEST(HelperCoding, NonFiniteNumbersAreRefusedRatherThanWrittenAsNull) {
    EXPECT_THROW(HelperCoding::encodeTargets({{0, NAN}}), EncodeError);
    EXPECT_THROW(HelperCoding::encodeTargets({{0, 2400}, {1, INFINITY}}), EncodeError);
    auto status = tripped();
    status.fuseCelsius = NAN;
    // A NaN fuse temperature makes the whole status fail to encode.
    EXPECT_THROW(HelperCoding::encodeStatus(status), EncodeError);
}

TEST(HelperCoding, StatusRoundTripsAndLeavesOutNone) {
    EXPECT_EQ(HelperCoding::decodeStatus(HelperCoding::encodeStatus(tripped())), tripped());
    const HelperStatus quiet{"2", {}, std::nullopt, std::nullopt, 0, std::nullopt, "identifier"};
    const Json json = Json::parse(HelperCoding::encodeStatus(quiet));
    // Fields that are empty optionals are left out, leaving only the four required keys.
    EXPECT_EQ(json, Json::parse(R"({"version":"2","manualFans":[],"reverts":0,"clientCheck":"identifier"})"));
}

TEST(HelperCoding, StatusDatesHaveWholeSeconds) {
    auto status = tripped();
    status.fuseUntil = at("2026-03-01T12:00:05Z") + 700ms;
    const auto data = HelperCoding::encodeStatus(status);
    // The 700 ms fraction is dropped on encoding, so the date is written in whole seconds ending
    // in "Z".
    EXPECT_NE(data.find(R"("fuseUntil":"2026-03-01T12:00:05Z")"), std::string::npos) << data;
    const auto decoded = HelperCoding::decodeStatus(data);
    EXPECT_EQ(decoded.fuseUntil, at("2026-03-01T12:00:05Z"));
    EXPECT_NE(decoded, status);  // the fraction is gone
}

TEST(HelperCoding, StatusDecodingTable) {
    const char* base = R"("version":"2","manualFans":[],"reverts":0,"clientCheck":"identifier")";
    auto object = [&](const std::string& extra) { return "{" + std::string(base) + extra + "}"; };
    const HelperStatus plain{"2", {}, std::nullopt, std::nullopt, 0, std::nullopt, "identifier"};
    // Absent and null read alike; unknown keys from a newer helper are ignored.
    for (const auto& data : {object(""), object(R"(,"lastError":null,"fuseUntil":null,"fuseCelsius":null)"),
                             object(R"(,"newer":{"x":[1]})")}) {
        EXPECT_EQ(HelperCoding::decodeStatus(data), plain) << data;
    }
    // Each of the four required keys is needed with its own type; "reverts" must be an integer,
    // and fuseUntil must be a whole-second "Z" string, not fractional, offset or numeric.
    const std::string bad[] = {
        R"({"version":"2","manualFans":[],"clientCheck":"identifier"})",  // no reverts
        R"({"manualFans":[],"reverts":0,"clientCheck":"identifier"})",
        R"({"version":"2","reverts":0,"clientCheck":"identifier"})",
        R"({"version":"2","manualFans":[],"reverts":0})",
        R"({"version":null,"manualFans":[],"reverts":0,"clientCheck":"identifier"})",
        R"({"version":2,"manualFans":[],"reverts":0,"clientCheck":"identifier"})",
        R"({"version":"2","manualFans":[0.5],"reverts":0,"clientCheck":"identifier"})",
        R"({"version":"2","manualFans":[],"reverts":1.5,"clientCheck":"identifier"})",
        R"({"version":"2","manualFans":[],"reverts":true,"clientCheck":"identifier"})",
        object(R"(,"fuseUntil":"2026-03-01T12:00:05.7Z")"),
        object(R"(,"fuseUntil":"2026-03-01T12:00:05+00:00")"),
        object(R"(,"fuseUntil":1772366405)"),
        object(R"(,"fuseCelsius":"101")"),
        object(R"(,"lastError":7)"),
        "",
        "[]",
    };
    for (const auto& data : bad) EXPECT_THROW(HelperCoding::decodeStatus(data), DecodeError) << data;
}

}  // namespace
