/*
 * Checks how ProfileRules picks the active profile from the user's choice, the power source and
 * the running apps, and how it codes to JSON. Disabled rules return the choice. Otherwise the
 * first app rule in list order whose bundle id is running wins. Next comes the rule for the
 * current power source, battery or mains, and the user's choice comes last.
 */
#include <gtest/gtest.h>

#include "Quellis/rules/ProfileRules.h"

namespace {

using Reason = ProfileRules::Reason;
using Active = ProfileRules::Active;

const ProfileRules::AppRule gameRule{"com.example.Game", "Game", "performance"};
const ProfileRules::AppRule editorRule{"com.example.Editor", "Editor", "cool"};

TEST(ProfileRules, PriorityAppThenPowerSourceThenChoice) {
    // The fields are enabled, the mains profile, the battery profile and the app rules, in that
    // order.
    const ProfileRules both{true, "max", "cool", {gameRule, editorRule}};
    const ProfileRules editorFirst{true, "max", "cool", {editorRule, gameRule}};
    const ProfileRules batteryOnly{true, std::nullopt, "cool", {}};
    const ProfileRules powerOnly{true, "max", std::nullopt, {}};
    const ProfileRules disabled{false, "max", "cool", {gameRule}};
    const std::set<std::string> none;
    // all holds each rule's app plus one app that no rule mentions.
    const std::set<std::string> all{gameRule.bundleID, editorRule.bundleID, "com.example.Other"};
    struct Case {
        const ProfileRules* rules;
        bool battery;
        std::set<std::string> running;
        Active active;
    };
    const Case cases[] = {
        {&disabled, true, all, {"mine", Reason::chosen()}},
        {&disabled, false, none, {"mine", Reason::chosen()}},
        {&both, true, all, {"performance", Reason::app("Game")}},  // the first rule wins
        {&editorFirst, false, all, {"cool", Reason::app("Editor")}},
        {&both, true, {"com.example.Other"}, {"cool", Reason::battery()}},
        {&both, false, none, {"max", Reason::power()}},
        {&both, false, {"com.example.game"}, {"max", Reason::power()}},  // bundle ids match exactly
        {&powerOnly, true, none, {"mine", Reason::chosen()}},            // on battery the mains rule does not apply
        {&batteryOnly, false, none, {"mine", Reason::chosen()}},
    };
    for (const auto& c : cases) {
        // The user's own choice is passed as "mine", so a result of "mine" can only come with
        // Reason::chosen.
        EXPECT_EQ(c.rules->active("mine", c.battery, c.running), c.active)
            << "enabled " << c.rules->enabled << " battery " << c.battery << " running " << c.running.size();
    }
}

TEST(ProfileRules, ReasonsCompareByCaseAndAppName) {
    EXPECT_EQ(Reason::app("Game"), Reason::app("Game"));
    EXPECT_NE(Reason::app("Game"), Reason::app("Editor"));
    // An app reason with an empty name still differs from the chosen reason.
    EXPECT_NE(Reason::app(""), Reason::chosen());
    EXPECT_NE(Reason::power(), Reason::battery());
}

TEST(ProfileRules, JsonLeavesOutAbsentPowerRules) {
    const ProfileRules rules{true, std::nullopt, "cool", {}};
    // The absent mains profile is left out rather than written as null, and keys come out sorted.
    EXPECT_EQ(Json(rules).dump(), R"({"apps":[],"enabled":true,"onBattery":"cool"})");
    const ProfileRules full{true, "max", "cool", {gameRule}};
    EXPECT_EQ(Json(full).get<ProfileRules>(), full);
}

TEST(ProfileRules, DecodingReadsNullAsNoneAndRequiresTheRest) {
    // Only enabled and apps are required. Missing power rules decode as none, matching a
    // default-built ProfileRules.
    EXPECT_EQ(Json::parse(R"({"enabled":false,"apps":[]})").get<ProfileRules>(), ProfileRules{});
    EXPECT_EQ(
        Json::parse(R"({"enabled":true,"apps":[],"onPower":null,"onBattery":"cool","extra":1})").get<ProfileRules>(),
        (ProfileRules{true, std::nullopt, "cool", {}}));
    // Null is accepted for a power rule but not for an app's profileID, and each app rule needs
    // all three fields.
    for (const char* text : {
             R"({"enabled":false})",
             R"({"apps":[]})",
             R"({"enabled":1,"apps":[]})",
             R"({"enabled":false,"apps":{}})",
             R"({"enabled":false,"apps":[],"onPower":5})",
             R"({"enabled":false,"apps":[{"bundleID":"a","appName":"A"}]})",
             R"({"enabled":false,"apps":[{"bundleID":"a","appName":"A","profileID":null}]})",
             R"([])",
         }) {
        EXPECT_THROW(Json::parse(text).get<ProfileRules>(), DecodeError) << text;
    }
}

}  // namespace
