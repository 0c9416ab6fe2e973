/*
 * Tests the rule-editing helpers. offeredApps picks and orders the running applications a rule
 * could be added for. addRule, setRuleProfile and removeRule edit ProfileRules and report whether
 * anything changed. bundleDisplayName derives a name from a bundle folder.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/rules/RuleEditing.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::rules {
namespace {

// Display names in order, to compare the sort.
std::vector<std::string> names(const std::vector<RunningApp>& apps) {
    std::vector<std::string> result;
    for (const auto& app : apps) result.push_back(app.name);
    return result;
}

TEST(RuleEditing, OfferedAppsLeaveOutAgentsOurselvesRuledAndUnidentified) {
    L10n::set("en");
    ProfileRules rules;
    rules.apps.push_back({"com.apple.mail", "Mail", "cool"});
    const std::vector<WorkspaceApp> running{
        {"com.apple.Safari", "Safari", true},
        {"com.apple.mail", "Mail", true},
        {"dev.morvane.fancontrol", "Morvane Fan Control", true},
        {"com.example.agent", "Agent", false},
        {std::nullopt, "Nameless", true},
        {"com.example.bare", std::nullopt, true},
    };
    // Mail is ruled, our own identifier is passed, Agent's flag is false and Nameless has no
    // identifier; the bare app takes its identifier as its name, and "com.example.bare" sorts
    // before "Safari" case-insensitively.
    const auto offered = offeredApps(running, std::string("dev.morvane.fancontrol"), rules);
    EXPECT_EQ(offered,
              (std::vector<RunningApp>{{"com.example.bare", "com.example.bare"}, {"com.apple.Safari", "Safari"}}));
}

TEST(RuleEditing, OfferedAppsSortCaseInsensitivelyAndStably) {
    L10n::set("en");
    const std::vector<WorkspaceApp> running{
        {"z", "zed", true}, {"b1", "beta", true}, {"a", "Alpha", true}, {"b2", "Beta", true}, {"b3", "beta", true},
    };
    const auto offered = offeredApps(running, std::nullopt, {});
    // Equal names keep their running order: b1, b2, b3 give beta, Beta, beta.
    EXPECT_EQ(names(offered), (std::vector<std::string>{"Alpha", "beta", "Beta", "beta", "zed"}));
    EXPECT_EQ(offered[1].bundleID, "b1");
    EXPECT_EQ(offered[3].bundleID, "b3");
}

TEST(RuleEditing, AddAppendsWithPerformanceOnceOnly) {
    ProfileRules rules;
    rules.apps.push_back({"x", "X", "cool"});
    EXPECT_TRUE(addRule(rules, "y", "Y"));
    // A known identifier adds nothing, even under another name.
    EXPECT_FALSE(addRule(rules, "y", "Other name"));
    EXPECT_FALSE(addRule(rules, "x", "X"));
    EXPECT_EQ(rules.apps, (std::vector<ProfileRules::AppRule>{{"x", "X", "cool"}, {"y", "Y", "performance"}}));
}

TEST(RuleEditing, RemoveDropsEveryEqualRuleAndChangeOnlyTheFirst) {
    ProfileRules rules;
    const ProfileRules::AppRule rule{"x", "X", "cool"};
    rules.apps = {rule, {"y", "Y", "max"}, rule, {"x", "X", "max"}};

    ProfileRules changed = rules;
    // Only the first equal rule changes; index 2 stays "cool".
    EXPECT_TRUE(setRuleProfile(changed, rule, "balanced"));
    EXPECT_EQ(changed.apps[0].profileID, "balanced");
    EXPECT_EQ(changed.apps[2].profileID, "cool");
    EXPECT_FALSE(setRuleProfile(changed, {"q", "Q", "cool"}, "balanced"));

    // Both copies of rule go; {"x","X","max"} differs by profile and stays.
    EXPECT_TRUE(removeRule(rules, rule));
    EXPECT_EQ(rules.apps, (std::vector<ProfileRules::AppRule>{{"y", "Y", "max"}, {"x", "X", "max"}}));
    EXPECT_FALSE(removeRule(rules, rule));
}

TEST(RuleEditing, BundleNameLosesEveryDotApp) {
    EXPECT_EQ(bundleDisplayName("Safari.app"), "Safari");
    // Every ".app" goes, wherever it stands.
    EXPECT_EQ(bundleDisplayName("My.app Tool.app"), "My Tool");
    EXPECT_EQ(bundleDisplayName("Plain"), "Plain");
}

}  // namespace
}  // namespace morvane::rules
