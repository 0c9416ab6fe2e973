#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/json/Json.h"

namespace {

TEST(JsonRead, IntegersAreExact) {
    EXPECT_EQ(JsonRead::integer(Json(7), "n"), 7);
    EXPECT_EQ(JsonRead::integer(Json(-7), "n"), -7);
    EXPECT_EQ(JsonRead::integer(Json(3.0), "n"), 3);
    for (const Json& bad :
         {Json(1.5), Json(true), Json("1"), Json(nullptr), Json(1e300), Json(static_cast<std::uint64_t>(1) << 63)}) {
        EXPECT_THROW(JsonRead::integer(bad, "n"), DecodeError) << bad.dump();
    }
}

TEST(JsonRead, NumbersBooleansAndTextsAreNotConfused) {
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
    EXPECT_EQ(JsonRead::optional(object, "b"), nullptr);
    EXPECT_EQ(JsonRead::optional(object, "c"), nullptr);
    EXPECT_THROW(JsonRead::required(Json::array(), "a"), DecodeError);
}

// Tolerant reading gives none for a value of the wrong shape, whichever layer
// noticed, and lets every other failure through.
TEST(JsonRead, TolerantReadingIsNoneOnlyForTheWrongShape) {
    EXPECT_EQ(JsonRead::decoded<std::string>(Json("fine")), "fine");
    EXPECT_EQ(JsonRead::decoded<std::string>(Json(7)), std::nullopt);  // nlohmann's type error
    EXPECT_EQ(JsonRead::decoded([] { return JsonRead::integer(Json(1.5), "n"); }), std::nullopt);  // DecodeError
    EXPECT_EQ(JsonRead::decoded([] { return Json::array().at(3).get<int>(); }), std::nullopt);     // out of range
    EXPECT_THROW((void)JsonRead::decoded([]() -> int { throw std::bad_alloc(); }), std::bad_alloc);
}

}  // namespace
