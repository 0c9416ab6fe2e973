/*
 * Builds the rules page from the model's settings and writes each edit back: every control copies
 * the current rules or settings, changes one field and hands the whole record to the model, whose
 * changed signal calls refresh. refresh rebuilds the whole page when the language differs from the
 * one build used. Otherwise it re-reads the switches, fades the power and application cards while
 * automatic rules are off, and refills the pickers. It rebuilds the application rows only when the
 * rules or profile options differ from those last shown. Applications are added from a menu filled
 * each time it opens, or from a bundle picked in a file panel.
 */
#include "MorvaneFanControl/screens/rules/RulesView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/SymbolIcon.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/dialogs/FilePanel.h"
#include "MorvaneFanControl/screens/profiles/ProfileList.h"
#include "MorvaneFanControl/ui/kit/Card.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

// Substituted for the "key" placeholder in the hot-key switch's title.
constexpr const char* hotKeyName = "⌃⌥⌘F";
// The widest a running application's name is shown in the menu, in pixels.
constexpr int widestMenuEntry = 320;

using texts::q;

// A disabled card keeps its values and is drawn faded. Only a faded card
// has the effect: on an X display Qt's own controls drawn through one leave
// the window's palette (a light picker on the dark page).
void setUsable(QWidget* card, bool usable) {
    card->setEnabled(usable);
    if (usable) {
        card->setGraphicsEffect(nullptr);
        return;
    }
    // The card's existing effect is reused, so refreshing a card that is already disabled does not
    // make a new effect each time.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(card);
        card->setGraphicsEffect(effect);
    }
    effect->setOpacity(0.5);
}

}  // namespace

// ownPanels_ is declared before panels_, so it exists when panels_ binds to it. With a caller's
// panel it stays null, and panels_ refers to the caller's object for the view's whole life.
RulesView::RulesView(AppModel& model, FilePanel* panels, rules::AppSource apps, QWidget* parent)
    : Page(16, 22, parent),
      model_(model),
      ownPanels_(panels ? nullptr : makeDialogPanel()),
      panels_(panels ? *panels : *ownPanels_),
      apps_(std::move(apps)) {
    setObjectName("rules");
    build();
    // Every announcement goes through refresh, which may call build again when the language has
    // changed.
    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
}

RulesView::~RulesView() = default;

std::vector<Picker::Option> RulesView::profileOptions(const Settings& settings, bool noChange) {
    std::vector<Picker::Option> options;
    // The "no change" option carries no id, so picking it stores nullopt in the power or battery
    // field.
    if (noChange) options.push_back({std::nullopt, L10n::text("rules.noChange")});
    for (const Profile& profile : allProfiles(settings)) options.push_back({profile.id, profile.displayName()});
    return options;
}

void RulesView::build() {
    // build also runs again from refresh after a language change, so it empties the column first.
    // Forgetting the shown rules and options makes showRules lay out the rows afresh. The recorded
    // language is what refresh compares against.
    clearColumn();
    builtLanguage_ = L10n::current();
    shownRules_.clear();
    shownOptions_.clear();
    icons_.clear();

    auto* title =
        new Label(q(L10n::text("nav.rules")), kit::displayFont(24, QFont::Bold), Theme::hex(Palette::Field::text));
    title->setObjectName("rules.title");
    column()->addWidget(title);

    // The master switch.
    auto* autoCard = new Card(16);
    auto_ = new SwitchRow(q(L10n::text("rules.auto")), q(L10n::text("rules.autoDetail")),
                          {[this] { return model_.settings().rules.enabled; },
                           [this](const bool& on) {
                               // The switch changes only rules.enabled and leaves the other rule
                               // fields as the model holds them.
                               ProfileRules rules = model_.settings().rules;
                               rules.enabled = on;
                               assignRules(rules);
                           }});
    auto_->setObjectName("rules.auto");
    autoCard->contentLayout()->addWidget(auto_);
    column()->addWidget(autoCard);

    // Power source.
    powerCard_ = new Card(16);
    powerCard_->setObjectName("rules.powerCard");
    powerCard_->contentLayout()->setSpacing(12);
    powerTitle_ = new SectionTitle(q(L10n::text("rules.power")));
    powerTitle_->setObjectName("rules.powerTitle");
    powerCard_->contentLayout()->addWidget(powerTitle_);
    powerCard_->contentLayout()->addWidget(profilePicker(L10n::text("reason.power"), onPower_, false));
    powerCard_->contentLayout()->addWidget(profilePicker(L10n::text("reason.battery"), onBattery_, true));
    // onPower_ and onBattery_ are assigned by profilePicker through its reference parameter, so
    // they can only be named after those calls.
    onPower_->setObjectName("rules.onPower");
    onBattery_->setObjectName("rules.onBattery");
    column()->addWidget(powerCard_);

    // Applications.
    appsCard_ = new Card(16);
    appsCard_->setObjectName("rules.appsCard");
    appsCard_->contentLayout()->setSpacing(12);
    appsCard_->contentLayout()->addWidget(
        new SectionTitle(q(L10n::text("rules.apps")), q(L10n::text("rules.appsDetail"))));
    ruleRows_ = new QVBoxLayout;
    ruleRows_->setSpacing(12);
    appsCard_->contentLayout()->addLayout(ruleRows_);
    auto* addRow = new QHBoxLayout;
    addRunning_ = new MorvaneButton(q(L10n::text("rules.addRunning")), false, "plus");
    addRunning_->setObjectName("rules.addRunning");
    addRunning_->setMinimumWidth(240);
    // The menu is parented to the button and stays empty until aboutToShow fills it, so it lists
    // the applications running at the moment it opens.
    addMenu_ = new QMenu(addRunning_);
    addMenu_->setObjectName("rules.addMenu");
    addMenu_->setToolTipsVisible(true);
    connect(addMenu_, &QMenu::aboutToShow, this, [this] { fillAddMenu(); });
    addRunning_->setMenu(addMenu_);
    auto* pick = new MorvaneButton(q(L10n::text("rules.pickApp")), false);
    pick->setObjectName("rules.pickApp");
    connect(pick, &QPushButton::clicked, this, [this] { pickApp(); });
    addRow->addWidget(addRunning_);
    addRow->addWidget(pick);
    addRow->addStretch();
    appsCard_->contentLayout()->addLayout(addRow);
    column()->addWidget(appsCard_);

    // The hot key; never disabled.
    auto* hotKeyCard = new Card(16);
    // The hot key is stored outside the rules, so its setter assigns the settings directly rather
    // than through assignRules. Its card is never passed to setUsable.
    hotKey_ = new SwitchRow(q(L10n::text("rules.hotkey", {{"key", hotKeyName}})), q(L10n::text("rules.hotkeyDetail")),
                            {[this] { return model_.settings().hotKeyEnabled; },
                             [this](const bool& on) {
                                 Settings settings = model_.settings();
                                 settings.hotKeyEnabled = on;
                                 model_.setSettings(std::move(settings));
                             }});
    hotKey_->setObjectName("rules.hotkey");
    hotKeyCard->contentLayout()->addWidget(hotKey_);
    column()->addWidget(hotKeyCard);
    column()->addStretch();

    // Gives every control built above its current value.
    refresh();
}

QWidget* RulesView::profilePicker(const std::string& title, Picker*& picker, bool battery) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Label(q(title), kit::systemFont(13), Theme::hex(Palette::Field::text)));
    layout->addStretch();
    picker = new Picker(200, [this, battery](const std::optional<std::string>& id) {
        ProfileRules rules = model_.settings().rules;
        (battery ? rules.onBattery : rules.onPower) = id;
        assignRules(rules);
    });
    layout->addWidget(picker);
    return row;
}

void RulesView::assignRules(const ProfileRules& rules) {
    // Starts from the model's current settings so that only the rules field is replaced.
    Settings settings = model_.settings();
    settings.rules = rules;
    model_.setSettings(std::move(settings));
}

void RulesView::refresh() {
    // A language change needs every text rebuilt, and build ends by calling refresh itself.
    if (L10n::current() != builtLanguage_) {
        build();
        return;
    }
    const Settings& settings = model_.settings();
    auto_->refresh();
    hotKey_->refresh();
    // Disabled cards keep their pickers and rows, so their values return as they were when the
    // master switch is turned on again.
    setUsable(powerCard_, settings.rules.enabled);
    setUsable(appsCard_, settings.rules.enabled);
    powerTitle_->setDetail(q(model_.onBattery() ? L10n::text("rules.nowBattery") : L10n::text("rules.nowPower")));
    // Both power pickers share one option list, which starts with "no change".
    const std::vector<Picker::Option> withNone = profileOptions(settings, true);
    onPower_->show(withNone, settings.rules.onPower);
    onBattery_->show(withNone, settings.rules.onBattery);
    showRules();
}

// Each row captures its rule by value, as the row showed it, so its picker and remove button act
// on that rule even if the model's rules change before the click.
QWidget* RulesView::ruleRow(const ProfileRules::AppRule& rule) {
    auto* row = new QWidget;
    row->setObjectName(q("rules.app." + rule.bundleID));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setObjectName("rules.app.icon");
    // Icons are cached by bundle identifier and cleared only in build, so rows rebuilt by
    // showRules reuse icons fetched earlier.
    auto found = icons_.find(rule.bundleID);
    if (found == icons_.end())
        found =
            icons_.emplace(rule.bundleID, apps_.icon(rule.bundleID, 20, kit::color(Palette::Field::muted, this))).first;
    icon->setPixmap(found->second);
    icon->setFixedSize(20, 20);
    layout->addWidget(icon);
    auto* name = new ElidedLabel(q(rule.appName), kit::systemFont(13), Theme::hex(Palette::Field::text));
    name->setObjectName("rules.app.name");
    layout->addWidget(name, 1);
    auto* picker = new Picker(180, [this, rule](const std::optional<std::string>& id) {
        // Rows are built without the "no change" option, so an empty id is ignored. Settings are
        // assigned only when setRuleProfile reports a change.
        if (!id) return;
        ProfileRules rules = model_.settings().rules;
        if (rules::setRuleProfile(rules, rule, *id)) assignRules(rules);
    });
    picker->setObjectName("rules.app.profile");
    // Relies on showRules having stored shownOptions_ before it creates the rows.
    picker->show(shownOptions_, rule.profileID);
    layout->addWidget(picker);
    auto* remove = new QPushButton;
    remove->setObjectName("rules.app.remove");
    remove->setFlat(true);
    kit::giveFocusRing(remove, 6);
    setSymbolIcon(remove, "xmark.circle.fill", Palette::Field::muted, 16);
    connect(remove, &QPushButton::clicked, this, [this, rule] {
        ProfileRules rules = model_.settings().rules;
        // removeRule drops every rule equal to the captured one; when none matches, nothing is
        // assigned.
        if (rules::removeRule(rules, rule)) assignRules(rules);
    });
    layout->addWidget(remove);
    return row;
}

void RulesView::showRules() {
    const Settings& settings = model_.settings();
    std::vector<Picker::Option> options = profileOptions(settings, false);
    // Without this early return every announcement would destroy and recreate all rows, including
    // any picker the user has open.
    if (settings.rules.apps == shownRules_ && options == shownOptions_) return;
    shownRules_ = settings.rules.apps;
    shownOptions_ = std::move(options);
    // The old rows are deleted before the new ones are added, so each rule appears exactly once.
    deleteLayout(ruleRows_);
    for (const ProfileRules::AppRule& rule : shownRules_) ruleRows_->addWidget(ruleRow(rule));
}

std::vector<rules::RunningApp> RulesView::runningApps() const {
    // An AppSource without a running function offers nothing. The app's own bundle identifier
    // keeps the app itself out of the menu.
    return rules::offeredApps(apps_.running ? apps_.running() : std::vector<rules::WorkspaceApp>{},
                              BundleInfo::main().text("CFBundleIdentifier"), model_.settings().rules);
}

void RulesView::fillAddMenu() {
    // Actions from the previous opening are dropped before refilling.
    addMenu_->clear();
    for (const rules::RunningApp& app : runningApps()) {
        // A long name ends in "…" at the menu's widest, the whole in its tooltip.
        const QString name = q(app.name);
        // Names wider than 320 pixels are cut with "…"; only shortened names get a tooltip.
        const QString shown = addMenu_->fontMetrics().elidedText(name, Qt::ElideRight, widestMenuEntry);
        QAction* action = addMenu_->addAction(shown);
        if (shown != name) action->setToolTip(name);
        action->setObjectName(q("rules.addMenu." + app.bundleID));
        // The app is captured by value, so the action still adds it after the menu is refilled.
        connect(action, &QAction::triggered, this, [this, app] { add(app.bundleID, app.name); });
    }
}

void RulesView::add(const std::string& bundleID, const std::string& name) {
    ProfileRules rules = model_.settings().rules;
    // addRule returns false when the bundle already has a rule, and then the settings are left
    // untouched.
    if (rules::addRule(rules, bundleID, name)) assignRules(rules);
}

void RulesView::pickApp() {
    FilePanel::Request request;
    request.title = FilePanel::titleOf(q(L10n::text("rules.pickApp")));
    request.directory = q(apps_.applicationsFolder.string());
    // Bundles are offered as selectable items, and the panel opens in the applications folder.
    request.bundles = true;
    const std::optional<QString> chosen = panels_.open(this, request);
    // A cancelled panel adds nothing, and so does a bundle that readBundle cannot read.
    if (!chosen) return;
    if (const std::optional<rules::AppBundle> bundle = rules::readBundle(chosen->toStdString()))
        add(bundle->bundleID, bundle->name);
}

}  // namespace morvane
