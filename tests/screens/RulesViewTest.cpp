/*
 * Drives RulesView against a ScreenWorld model, an AnsweringPanel whose queued answers the view's
 * open panels take in order and whose opens it records, and an AppSource whose applications folder
 * and running list the fixture controls. Tests edit rules through the add menu, the bundle picker
 * and each row's picker and remove button. They then read the result back from the model's
 * settings and, once, from the stored settings.json. Bundles are written as real folders with an
 * Info.plist and an optional icon, so the view reads actual files.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <fstream>

#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/rules/RulesView.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/screens/AnsweringPanel.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using screentest::find;
using screentest::shown;

using Rule = ProfileRules::AppRule;

class RulesViewTest : public ::testing::Test {
protected:
    // The running lambda returns a copy of the fixture's vector at each call, so tests can change
    // running after the view is built.
    RulesViewTest() {
        apps.applicationsFolder = world.path("Applications");
        fs::create_directories(apps.applicationsFolder);
        apps.running = [this] { return running; };
    }

    // "<folder>.app" with an Info.plist of identifier (none leaves it out) and
    // an icon file of one colour when iconColor is given.
    fs::path bundle(const std::string& folder, std::optional<std::string> identifier,
                    std::optional<QColor> iconColor = std::nullopt) {
        // folder may itself hold ".app", as "Photo Lab.app Pro" does, giving "Photo Lab.app
        // Pro.app".
        const fs::path path = apps.applicationsFolder / (folder + ".app");
        fs::create_directories(path / "Contents" / "Resources");
        std::ofstream plist(path / "Contents" / "Info.plist");
        plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        // Without an identifier the key is left out, giving a bundle the view must refuse.
        if (identifier) plist << "<key>CFBundleIdentifier</key><string>" << *identifier << "</string>";
        // The plist names AppIcon, and the 64 by 64 image of one colour is saved as AppIcon.png in
        // Resources.
        if (iconColor) {
            plist << "<key>CFBundleIconFile</key><string>AppIcon</string>";
            QImage icon(64, 64, QImage::Format_ARGB32);
            icon.fill(*iconColor);
            icon.save(QString::fromStdString((path / "Contents" / "Resources" / "AppIcon.png").string()));
        }
        plist << "</dict></plist>";
        return path;
    }

    // Only rules is replaced; the other settings are copied from the model and set back whole.
    void setRules(ProfileRules rules) {
        Settings settings = world.model->settings();
        settings.rules = std::move(rules);
        world.model->setSettings(settings);
    }
    const std::vector<Rule>& rules() const { return world.model->settings().rules.apps; }

    // What the add menu lists as it opens.
    static std::vector<std::string> menuNames(RulesView& view) {
        // aboutToShow is emitted by hand so the view fills the menu without it opening.
        emit view.addMenu()->aboutToShow();
        std::vector<std::string> names;
        for (QAction* action : view.addMenu()->actions()) names.push_back(action->text().toStdString());
        return names;
    }
    static QAction* menuEntry(RulesView& view, const std::string& bundleID) {
        emit view.addMenu()->aboutToShow();
        // Entries are named "rules.addMenu." plus the bundle identifier.
        return view.addMenu()->findChild<QAction*>(QString::fromStdString("rules.addMenu." + bundleID));
    }

    screentest::ScreenWorld world;
    screentest::AnsweringPanel panel;
    rules::AppSource apps;
    std::vector<rules::WorkspaceApp> running;
};

TEST_F(RulesViewTest, AddMenuOffersRegularUnruledAppsByNameAndAddsWithPerformanceAtTheEnd) {
    // ProfileRules fields in order: enabled, onPower, onBattery, then the app rules, as the
    // battery test's values show.
    setRules({true, std::nullopt, std::nullopt, {{"com.apple.mail", "Mail", "cool"}}});
    running = {{"org.zed", "zed", true},        {"com.apple.mail", "Mail", true}, {"com.example.agent", "Agent", false},
               {"org.beta1", "beta", true},     {"org.alpha", "Alpha", true},     {"org.beta2", "Beta", true},
               {std::nullopt, "Nameless", true}};
    RulesView view(*world.model, &panel, apps);

    // Mail is ruled, Agent is not regular and Nameless has no identifier; beta and Beta stay in
    // running order.
    EXPECT_EQ(menuNames(view), (std::vector<std::string>{"Alpha", "beta", "Beta", "zed"}));
    QAction* beta = menuEntry(view, "org.beta2");
    ASSERT_TRUE(beta);
    // Triggering adds org.beta2 with performance after the existing rule and builds its row.
    beta->trigger();
    EXPECT_EQ(rules(), (std::vector<Rule>{{"com.apple.mail", "Mail", "cool"}, {"org.beta2", "Beta", "performance"}}));
    EXPECT_TRUE(find(view, "rules.app.org.beta2"));

    // Read again when the menu opens: the new rule's application is gone from it,
    // and so is one that stopped running.
    running.erase(running.begin());
    // zed stopped running and Beta now has a rule, leaving two.
    EXPECT_EQ(menuNames(view), (std::vector<std::string>{"Alpha", "beta"}));
}

TEST_F(RulesViewTest, PickedBundleIsReadFromItsInfoPlistWithoutDotApp) {
    // Every ".app" dropped from "Photo Lab.app Pro" gives the rule's name "Photo Lab Pro".
    const fs::path picked = bundle("Photo Lab.app Pro", "org.example.photolab", QColor(Qt::red));
    const fs::path bare = bundle("Bare", std::nullopt);
    RulesView view(*world.model, &panel, apps);

    // Cancel, a folder that is no bundle, a bundle without identifier: nothing.
    panel.answers = {std::nullopt, QString::fromStdString(world.path("nothing").string()),
                     QString::fromStdString(bare.string())};
    // Each pickApp takes the next answer; none of these three adds a rule.
    for (int i = 0; i < 3; ++i) view.pickApp();
    EXPECT_TRUE(rules().empty());
    // Every open panel is recorded: the first asks for bundles, is titled, and starts in the
    // applications folder.
    ASSERT_EQ(panel.opens.size(), 3u);
    EXPECT_TRUE(panel.opens[0].bundles);
    EXPECT_EQ(panel.opens[0].title, "Choose App") << "titled for what it chooses";
    EXPECT_EQ(panel.opens[0].directory.toStdString(), apps.applicationsFolder.string());

    panel.answers = {QString::fromStdString(picked.string()), QString::fromStdString(picked.string())};
    // Clicking rules.pickApp takes the first of the two answers.
    find<QAbstractButton>(view, "rules.pickApp")->click();
    view.pickApp();  // picked twice: added once
    EXPECT_EQ(rules(), (std::vector<Rule>{{"org.example.photolab", "Photo Lab Pro", "performance"}}));

    // The row shows the bundle's own icon.
    auto* row = find(view, "rules.app.org.example.photolab");
    ASSERT_TRUE(row);
    const QImage icon = find<QLabel>(*row, "rules.app.icon")->pixmap().toImage();
    ASSERT_FALSE(icon.isNull());
    // A red centre pixel shows the icon came from the bundle's Resources, not the fallback.
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::red));
}

TEST_F(RulesViewTest, RowsChangeAndRemoveTheirRuleAndKeepTheFallbackIcon) {
    // No bundle exists for "a", so its rows show the fallback icon; its two equal rules make two
    // rows.
    setRules(
        {true, std::nullopt, std::nullopt, {{"a", "Gone App", "cool"}, {"b", "B", "max"}, {"a", "Gone App", "cool"}}});
    RulesView view(*world.model, &panel, apps);
    auto* first = find(view, "rules.app.a");
    ASSERT_TRUE(first);
    EXPECT_FALSE(find<QLabel>(*first, "rules.app.icon")->pixmap().isNull());
    EXPECT_EQ(find<QLabel>(*first, "rules.app.name")->text(), "Gone App");

    // The picker lists every profile by name; a choice changes the first equal rule.
    auto* picker = find<Picker>(*first, "rules.app.profile");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->shownValue(), "cool");
    EXPECT_EQ(picker->options().front().label, BuiltInProfiles::all().front().displayName());
    // Chooses the option whose value is balanced, wherever it stands in the list.
    for (std::size_t i = 0; i < picker->options().size(); ++i)
        if (picker->options()[i].value == std::optional<std::string>("balanced")) picker->choose(static_cast<int>(i));
    EXPECT_EQ(rules(),
              (std::vector<Rule>{{"a", "Gone App", "balanced"}, {"b", "B", "max"}, {"a", "Gone App", "cool"}}));

    // Remove drops every rule equal to the row's.
    const QList<QWidget*> rows = view.findChildren<QWidget*>("rules.app.a");
    // After the change the two "a" rules differ, balanced and cool, but both rows keep the name
    // rules.app.a.
    ASSERT_EQ(rows.size(), 2);
    // The last row holds the cool rule; removing it drops only that rule, as no other equals it.
    find<QAbstractButton>(*rows.back(), "rules.app.remove")->click();
    EXPECT_EQ(rules(), (std::vector<Rule>{{"a", "Gone App", "balanced"}, {"b", "B", "max"}}));
    find<QAbstractButton>(*find(view, "rules.app.b"), "rules.app.remove")->click();
    EXPECT_EQ(rules(), (std::vector<Rule>{{"a", "Gone App", "balanced"}}));
    // The row goes with its rule.
    EXPECT_EQ(view.findChildren<QWidget*>("rules.app.b").size(), 0);
}

TEST_F(RulesViewTest, NoChangeStoresNoBatteryRule) {
    setRules({true, "cool", "max", {}});
    RulesView view(*world.model, &panel, apps);
    auto* battery = find<Picker>(view, "rules.onBattery");
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->shownValue(), "max");
    // The first option has no value and the noChange label.
    EXPECT_EQ(battery->options().front(), (Picker::Option{std::nullopt, L10n::text("rules.noChange")}));
    // Choosing it clears onBattery only.
    battery->choose(0);

    EXPECT_EQ(world.model->settings().rules.onBattery, std::nullopt);
    EXPECT_EQ(world.model->settings().rules.onPower, "cool");
    EXPECT_EQ(battery->shownValue(), std::nullopt);
    EXPECT_EQ(battery->currentText().toStdString(), L10n::text("rules.noChange"));
    std::ifstream file(world.path("settings.json"));
    const Json stored = Json::parse(file);
    // The stored rules carry no onBattery key at all rather than a null.
    EXPECT_FALSE(stored.at("rules").contains("onBattery"));
    EXPECT_EQ(stored.at("rules").at("onPower"), "cool");
}

TEST_F(RulesViewTest, RulesOffDisableThePowerAndAppCardsButNotTheHotKey) {
    setRules({false, "cool", std::nullopt, {{"a", "A", "max"}}});
    RulesView view(*world.model, &panel, apps);
    // With rules off, the two cards are disabled but still show their values and rows.
    EXPECT_FALSE(find(view, "rules.powerCard")->isEnabled());
    EXPECT_FALSE(find(view, "rules.appsCard")->isEnabled());
    EXPECT_TRUE(find(view, "rules.hotkey")->isEnabled());
    EXPECT_EQ(find<Picker>(view, "rules.onPower")->shownValue(), "cool");
    EXPECT_TRUE(shown(view, "rules.app.a"));

    // The hot-key switch still works while rules are off.
    find<SwitchRow>(view, "rules.hotkey")->control()->click();
    EXPECT_FALSE(world.model->settings().hotKeyEnabled);
    // Turning rules on enables both cards.
    find<SwitchRow>(view, "rules.auto")->control()->click();
    EXPECT_TRUE(world.model->settings().rules.enabled);
    EXPECT_TRUE(find(view, "rules.powerCard")->isEnabled());
    EXPECT_TRUE(find(view, "rules.appsCard")->isEnabled());
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// An application's name of 240 characters ends in "…" in its rule's row and
// in the add menu, the whole name in the tooltip; the row's picker and remove
// button stay in the page.
TEST_F(RulesViewTest, ALongApplicationNameIsCutAndTheRowKeepsItsControls) {
    const std::string name(240, 'N');
    {
        Settings settings = world.model->settings();
        // A custom profile with a 240-character name, which the rule below uses by id "long".
        settings.customProfiles = {{"long", std::string(240, 'P'), ProfileMode::fixed(40), false}};
        world.model->setSettings(settings);
    }
    setRules({true, std::nullopt, std::nullopt, {{"org.long", name, "long"}}});
    // The running app's name is also 240 characters plus "2", so its menu entry is long too.
    running = {{"org.other", name + "2", true}};
    RulesView view(*world.model, &panel, apps);
    // Not put on screen, yet shown so layout runs; drain lets it settle.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(760, 640);
    view.show();
    screentest::ScreenWorld::drain();
    QWidget* row = find(view, "rules.app.org.long");
    ASSERT_TRUE(row);
    auto* label = find<ElidedLabel>(*row, "rules.app.name");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip().toStdString(), name);
    for (const char* control : {"rules.app.profile", "rules.app.remove"}) {
        const QWidget* widget = find(*row, control);
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->isVisible()) << control;
        // Each control's right edge, mapped into the view, must not pass the view's width.
        EXPECT_LE(widget->mapTo(&view, QPoint(widget->width(), 0)).x(), view.width()) << control;
    }
    // The picker shows the rule's long profile name cut, whole in its tooltip.
    auto* picker = find<Picker>(*row, "rules.app.profile");
    ASSERT_TRUE(picker);
    // grab renders the picker once before its text and tooltip are read.
    picker->grab();
    EXPECT_EQ(picker->toolTip().toStdString(), std::string(240, 'P'));
    EXPECT_TRUE(picker->itemText(picker->currentIndex()).endsWith(QChar(0x2026)));
    QAction* entry = menuEntry(view, "org.other");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(entry->toolTip().toStdString(), name + "2");
}

}  // namespace
}  // namespace morvane
