/*
 * Checks the strict readers that turn parsed JSON values into integers, numbers, booleans, texts
 * and object members, throwing DecodeError on a value of the wrong shape. decoded turns such shape
 * failures into nullopt, whichever layer raised them. parse limits outside text by byte count and
 * nesting depth, and reports any refusal as a reason in text.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace {

TEST(JsonRead, IntegersAreExact) {
    EXPECT_EQ(JsonRead::integer(Json(7), "n"), 7);
    EXPECT_EQ(JsonRead::integer(Json(-7), "n"), -7);
    EXPECT_EQ(JsonRead::integer(Json(3.0), "n"), 3);
    // A double with no fraction reads as an integer, but 1.5, booleans, texts, null and 1e300
    // throw. So does 2^63, which lies just past the signed 64-bit range.
    for (const Json& bad :
         {Json(1.5), Json(true), Json("1"), Json(nullptr), Json(1e300), Json(static_cast<std::uint64_t>(1) << 63)}) {
        EXPECT_THROW(JsonRead::integer(bad, "n"), DecodeError) << bad.dump();
    }
}

TEST(JsonRead, NumbersBooleansAndTextsAreNotConfused) {
    // An integer value reads as a number, but a boolean, or a text that looks numeric, does not.
    EXPECT_DOUBLE_EQ(JsonRead::number(Json(2), "x"), 2);
    EXPECT_THROW(JsonRead::number(Json(false), "x"), DecodeError);
    EXPECT_THROW(JsonRead::number(Json("2"), "x"), DecodeError);
    EXPECT_THROW(JsonRead::boolean(Json(0), "x"), DecodeError);
    EXPECT_THROW(JsonRead::text(Json(0), "x"), DecodeError);
}

TEST(JsonRead, RequiredAndOptionalMembers) {
    const Json object = {{"a", 1}, {"b", nullptr}};
    EXPECT_EQ(JsonRead::required(object, "a"), 1);
    EXPECT_THROW(JsonRead::required(object, "c"), DecodeError);
    // optional does not tell a null member from an absent one: both give null.
    EXPECT_EQ(JsonRead::optional(object, "b"), nullptr);
    EXPECT_EQ(JsonRead::optional(object, "c"), nullptr);
    // required on an array throws rather than looking anything up.
    EXPECT_THROW(JsonRead::required(Json::array(), "a"), DecodeError);
}

// Tolerant reading gives none for a value of the wrong shape, whichever layer
// noticed, and lets every other failure through.
TEST(JsonRead, TolerantReadingIsNoneOnlyForTheWrongShape) {
    EXPECT_EQ(JsonRead::decoded<std::string>(Json("fine")), "fine");
    EXPECT_EQ(JsonRead::decoded<std::string>(Json(7)), std::nullopt);  // nlohmann's type error
    // Passing a lambda makes the reader run inside decoded, so its exception is raised where
    // decoded can catch it.
    EXPECT_EQ(JsonRead::decoded([] { return JsonRead::integer(Json(1.5), "n"); }), std::nullopt);  // DecodeError
    EXPECT_EQ(JsonRead::decoded([] { return Json::array().at(3).get<int>(); }), std::nullopt);     // out of range
    EXPECT_THROW((void)JsonRead::decoded([]() -> int { throw std::bad_alloc(); }), std::bad_alloc);
}

}  // namespace

namespace {

// Gives depth opening brackets, then as many closing ones. For example, nested(2) is "[[]]", two
// levels deep.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonRead, OutsideTextIsBoundedInSizeAndDepthBeforeItIsParsed) {
    // The bounds are tight, so short texts reach each limit; the last check uses the default
    // bounds instead.
    const JsonRead::Bounds bounds{.bytes = 1000, .depth = 8};
    struct Case {
        std::string text;
        const char* why;  // none: it parses
    };
    // nested(8) sits exactly at the depth limit and nested(9) one past it. Wrapping nested(8) in
    // an object adds a level, making it nine deep. The two arrays of spaces are 1000 and 1001
    // bytes long, one on each side of the byte limit.
    const std::vector<Case> cases = {
        {nested(8), nullptr},
        {nested(9), "nests deeper than 8 levels"},
        {"{\"a\":" + nested(8) + "}", "nests deeper than 8 levels"},
        // Brackets inside texts, escaped quotes too, nest nothing.
        {"[\"[[[[[[[[[[[[\\\"[[[[[[[[[[\"]", nullptr},
        {"[" + std::string(998, ' ') + "]", nullptr},
        {"[" + std::string(999, ' ') + "]", "is larger than 1000 bytes"},
        {"[1,", "is not JSON"},
        {"", "is empty"},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto json = JsonRead::parse(c.text, why, bounds);
        // why is only compared when a refusal is expected; after a successful parse its content is
        // not checked.
        EXPECT_EQ(json.has_value(), c.why == nullptr) << c.text.substr(0, 40);
        if (c.why) {
            EXPECT_EQ(why, c.why) << c.text.substr(0, 40);
        }
    }
    // The file of the report: 100 000 arrays deep in 200 kB is refused at the default bounds.
    std::string why;
    // parse with no bounds argument uses the defaults, whose depth limit is 64.
    EXPECT_FALSE(JsonRead::parse(nested(100000), why));
    EXPECT_EQ(why, "nests deeper than 64 levels");
}

}  // namespace
