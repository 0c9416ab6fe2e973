#include "MorvaneFanControl/screens/settings/SettingsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/LoginItem.h"
#include "MorvaneFanControl/core/support/ServiceAddress.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"
#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsContent.h"
#include "MorvaneFanControl/screens/settings/UpdateState.h"
#include "MorvaneFanControl/screens/update/EULA.h"
#include "MorvaneFanControl/ui/kit/BrandMark.h"
#include "MorvaneFanControl/ui/kit/Card.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/Bundle.h"

namespace morvane {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
Color role(Palette::Field field) { return Theme::hex(field); }

Label* smallText(const std::string& text, Color color) {
    auto* label = new Label(q(text), kit::systemFont(11), std::move(color));
    label->setWordWrap(true);
    return label;
}

// A row label, a flexible space and a picker 220 wide.
QHBoxLayout* pickerRow(const std::string& key, Picker* picker) {
    auto* row = new QHBoxLayout;
    row->addWidget(new Label(q(L10n::text(key)), kit::systemFont(13), role(Palette::Field::text)));
    row->addStretch();
    row->addWidget(picker);
    return row;
}

// A button drawn as a link: its text underlined in palette accent, as the
// theme and appearance in force give it.
class LinkButton : public QPushButton {
public:
    explicit LinkButton(const QString& text) : QPushButton(text) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        QFont font = kit::systemFont(12);
        font.setUnderline(true);
        setFont(font);
    }

    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(kit::color(Palette::Field::accent, this));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

QPushButton* linkButton(const std::string& text) { return new LinkButton(q(text)); }

bool loginItemEnabled() { return LoginItem::status() == LoginItem::Status::enabled; }

}  // namespace

SettingsView::SettingsView(AppModel& model, HelperClient& helper, Updater& updater, Opener opener, QWidget* parent)
    : Page(16, 22, parent),
      model_(model),
      helper_(helper),
      updater_(updater),
      opener_(opener ? std::move(opener) : Opener(EULA::desktopOpener())),
      loginItem_(loginItemEnabled()) {
    setObjectName("settings");
    build();
    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    connect(&helper_, &HelperClient::changed, this, [this] { refresh(); });
    connect(&updater_, &Updater::changed, this, [this] { refresh(); });
}

void SettingsView::build() {
    clearColumn();
    builtLanguage_ = L10n::current();
    swatches_.clear();
    switches_.clear();

    auto* title =
        new Label(q(L10n::text("nav.settings")), kit::displayFont(24, QFont::Bold), role(Palette::Field::text));
    title->setObjectName("settings.title");
    column()->addWidget(title);

    buildMenuBarCard();
    buildLookCard();
    buildHelperCard();
    buildUpdatesCard();

    auto switchCard = [this](const char* name, const char* titleKey, const char* detailKey, bool Settings::*field) {
        auto* card = new Card(16);
        auto* row = new SwitchRow(q(L10n::text(titleKey)), q(L10n::text(detailKey)),
                                  {[this, field] { return model_.settings().*field; },
                                   [this, field](const bool& on) {
                                       Settings settings = model_.settings();
                                       settings.*field = on;
                                       model_.setSettings(std::move(settings));
                                   }});
        row->setObjectName(name);
        switches_.push_back(row);
        card->contentLayout()->addWidget(row);
        column()->addWidget(card);
    };
    switchCard("settings.notifications", "settings.notifications", "settings.notificationsDetail",
               &Settings::notifications);
    buildHelpCard();
    switchCard("settings.telemetry", "settings.telemetry", "settings.telemetryDetail", &Settings::telemetry);
    buildAboutCard();
    column()->addStretch();

    refresh();
}

void SettingsView::buildMenuBarCard() {
    auto* card = new Card(16);
    card->setObjectName("settings.menuBarCard");
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new SectionTitle(q(L10n::text("settings.menuBar"))));

    auto assign = [this](auto change) {
        Settings settings = model_.settings();
        change(settings);
        model_.setSettings(std::move(settings));
    };
    menuBar_ = new Picker(220, [assign](const std::optional<std::string>& id) {
        if (const auto display = id ? MenuBarDisplay::from(*id) : std::nullopt)
            assign([&](Settings& settings) { settings.menuBar = *display; });
    });
    menuBar_->setObjectName("settings.show");
    sensor_ = new Picker(220, [assign](const std::optional<std::string>& id) {
        if (const auto group = id ? SensorGroup::from(*id) : std::nullopt)
            assign([&](Settings& settings) { settings.menuBarSensor = *group; });
    });
    sensor_->setObjectName("settings.sensor");
    language_ = new Picker(220, [assign](const std::optional<std::string>& code) {
        assign([&](Settings& settings) { settings.language = code; });
    });
    language_->setObjectName("settings.language");
    card->contentLayout()->addLayout(pickerRow("settings.show", menuBar_));
    card->contentLayout()->addLayout(pickerRow("profiles.sensor", sensor_));
    card->contentLayout()->addLayout(pickerRow("settings.language", language_));

    login_ = new SwitchRow(q(L10n::text("settings.login")), std::nullopt,
                           {[this] { return loginItem_; }, [this](const bool& on) { setLoginItem(on); }});
    login_->setObjectName("settings.login");
    card->contentLayout()->addWidget(login_);
    loginErrorText_ = smallText({}, role(Palette::Field::accent2));
    loginErrorText_->setObjectName("settings.loginError");
    card->contentLayout()->addWidget(loginErrorText_);
    column()->addWidget(card);
}

void SettingsView::buildLookCard() {
    auto* card = new Card(16);
    card->setObjectName("settings.lookCard");
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new SectionTitle(q(L10n::text("settings.look"))));
    auto* grid = new AdaptiveGrid(150, 10, 10);
    grid->setObjectName("settings.themes");
    for (AppTheme theme : AppTheme::allCases) {
        auto* swatch = new ThemeSwatch(theme, false, [this, theme] {
            Settings settings = model_.settings();
            settings.theme = theme;
            model_.setSettings(std::move(settings));
        });
        swatch->setObjectName(q("settings.theme." + std::string(theme.id())));
        swatches_.push_back(swatch);
        grid->addItem(swatch);
    }
    card->contentLayout()->addWidget(grid);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new Label(q(L10n::text("settings.appearance")), kit::systemFont(13), role(Palette::Field::text)));
    row->addStretch();
    darkOnly_ = smallText(L10n::text("settings.darkOnly"), role(Palette::Field::muted));
    darkOnly_->setWordWrap(false);
    darkOnly_->setObjectName("settings.darkOnly");
    auto* choice = new SegmentedChoice<AppAppearance>({{AppAppearance::system, q(L10n::text("appearance.system"))},
                                                       {AppAppearance::light, q(L10n::text("appearance.light"))},
                                                       {AppAppearance::dark, q(L10n::text("appearance.dark"))}},
                                                      {[this] { return model_.settings().appearance; },
                                                       [this](const AppAppearance& appearance) {
                                                           Settings settings = model_.settings();
                                                           settings.appearance = appearance;
                                                           model_.setSettings(std::move(settings));
                                                       }});
    choice->setObjectName("settings.appearance");
    appearanceChoice_ = choice;
    row->addWidget(darkOnly_);
    row->addWidget(choice);
    card->contentLayout()->addLayout(row);
    column()->addWidget(card);
}

void SettingsView::buildHelperCard() {
    auto* card = new Card(16);
    card->setObjectName("settings.helperCard");
    card->contentLayout()->setSpacing(10);
    helperTitle_ = new SectionTitle("Helper");
    helperTitle_->setObjectName("settings.helperTitle");
    card->contentLayout()->addWidget(helperTitle_);
    card->contentLayout()->addWidget(smallText(
        L10n::text("settings.helperText", {{"seconds", static_cast<std::int64_t>(HelperInfo::watchdogSeconds)},
                                           {"temp", static_cast<std::int64_t>(HelperInfo::fuseCelsius)}}),
        role(Palette::Field::muted)));
    pills_ = new QWidget;
    pills_->setObjectName("settings.helperPills");
    pillRow_ = new QHBoxLayout(pills_);
    pillRow_->setContentsMargins(0, 0, 0, 0);
    pillRow_->setSpacing(8);
    card->contentLayout()->addWidget(pills_);
    helperError_ = smallText({}, role(Palette::Field::accent2));
    helperError_->setObjectName("settings.helperError");
    card->contentLayout()->addWidget(helperError_);
    helperUpdate_ = smallText({}, Theme::tideText());
    helperUpdate_->setObjectName("settings.helperUpdate");
    card->contentLayout()->addWidget(helperUpdate_);

    auto* buttons = new QHBoxLayout;
    install_ = new MorvaneButton({}, true);
    install_->setObjectName("settings.install");
    uninstall_ = new MorvaneButton(q(L10n::text("settings.uninstall")), false);
    uninstall_->setObjectName("settings.uninstall");
    connect(install_, &QPushButton::clicked, this, [this] { helper_.run({}, {}); });
    connect(uninstall_, &QPushButton::clicked, this, [this] { uninstallHelper(); });
    buttons->addWidget(install_);
    buttons->addWidget(uninstall_);
    buttons->addStretch();
    card->contentLayout()->addLayout(buttons);
    column()->addWidget(card);
}

void SettingsView::buildUpdatesCard() {
    auto* card = new Card(16);
    card->setObjectName("settings.updatesCard");
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(
        new SectionTitle(q(L10n::text("settings.updates")),
                         q(L10n::text("settings.versionDetail",
                                      {{"version", Updater::currentVersion()}, {"build", Updater::currentBuild()}}))));
    updateLine_ = new Label({}, kit::systemFont(12), role(Palette::Field::muted));
    updateLine_->setObjectName("settings.updateLine");
    updateLine_->setWordWrap(true);
    card->contentLayout()->addWidget(updateLine_);

    available_ = new QWidget;
    available_->setObjectName("settings.available");
    auto* availableColumn = new QVBoxLayout(available_);
    availableColumn->setContentsMargins(0, 0, 0, 0);
    availableColumn->setSpacing(10);
    availableTitle_ = new Label({}, kit::systemFont(13, QFont::Medium), role(Palette::Field::text));
    availableTitle_->setObjectName("settings.newVersion");
    availableColumn->addWidget(availableTitle_);
    notes_ = new QVBoxLayout;
    notes_->setSpacing(2);
    availableColumn->addLayout(notes_);
    auto* installRestart = new MorvaneButton(q(L10n::text("settings.installRestart")), true);
    installRestart->setObjectName("settings.installRestart");
    connect(installRestart, &QPushButton::clicked, this, [this] { updater_.install(); });
    availableColumn->addWidget(installRestart, 0, Qt::AlignLeft);
    card->contentLayout()->addWidget(available_);

    auto* autoUpdate = new SwitchRow(q(L10n::text("settings.autoUpdate")), q(L10n::text("settings.autoUpdateDetail")),
                                     {[this] { return model_.settings().autoUpdate; },
                                      [this](const bool& on) {
                                          Settings settings = model_.settings();
                                          settings.autoUpdate = on;
                                          model_.setSettings(std::move(settings));
                                      }});
    autoUpdate->setObjectName("settings.autoUpdate");
    switches_.push_back(autoUpdate);
    card->contentLayout()->addWidget(autoUpdate);
    checkNow_ = new MorvaneButton(q(L10n::text("settings.checkNow")), false);
    checkNow_->setObjectName("settings.checkNow");
    connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.check(true); });
    card->contentLayout()->addWidget(checkNow_, 0, Qt::AlignLeft);
    column()->addWidget(card);
}

void SettingsView::buildHelpCard() {
    auto* card = new Card(16);
    card->setObjectName("settings.helpCard");
    card->contentLayout()->setSpacing(10);
    card->contentLayout()->addWidget(new SectionTitle(q(L10n::text("settings.help"))));
    card->contentLayout()->addWidget(smallText(L10n::text("settings.helpText"), role(Palette::Field::muted)));
    auto* report = new MorvaneButton(q(L10n::text("settings.report")), true);
    report->setObjectName("settings.report");
    connect(report, &QPushButton::clicked, this, [this] { model_.setShowReport(true); });
    card->contentLayout()->addWidget(report, 0, Qt::AlignLeft);
    column()->addWidget(card);
}

void SettingsView::buildAboutCard() {
    auto* card = new Card(16);
    card->setObjectName("settings.aboutCard");
    card->contentLayout()->setSpacing(8);
    card->contentLayout()->addWidget(new BrandMark(16), 0, Qt::AlignLeft);
    card->contentLayout()->addWidget(
        smallText(L10n::text("settings.about", {{"version", Updater::currentVersion()}}), role(Palette::Field::muted)));
    auto* links = new QHBoxLayout;
    links->setSpacing(14);
    const QUrl site = ServiceAddress::base();
    auto* web = linkButton(site.host().toStdString());
    web->setObjectName("settings.website");
    connect(web, &QPushButton::clicked, this, [this, site] { opener_(site); });
    auto* eula = linkButton(L10n::text("settings.eula"));
    eula->setObjectName("settings.eula");
    connect(eula, &QPushButton::clicked, this, [this] { EULA::open(opener_); });
    auto* fonts = linkButton(L10n::text("settings.fontLicenses"));
    fonts->setObjectName("settings.fontLicenses");
    connect(fonts, &QPushButton::clicked, this, [this] { openResource("Licenses", "txt"); });
    links->addWidget(web);
    links->addWidget(eula);
    links->addWidget(fonts);
    links->addStretch();
    card->contentLayout()->addLayout(links);
    column()->addWidget(card);
}

void SettingsView::refresh() {
    if (L10n::current() != builtLanguage_) {
        build();
        return;
    }
    const Settings& settings = model_.settings();

    std::vector<Picker::Option> displays;
    for (MenuBarDisplay display : MenuBarDisplay::allCases)
        displays.push_back({std::string(display.id()), L10n::text("menubar." + std::string(display.id()))});
    menuBar_->show(displays, std::string(settings.menuBar.id()));
    std::vector<Picker::Option> groups;
    for (SensorGroup group : SensorGroup::allCases) groups.push_back({std::string(group.id()), group.title()});
    sensor_->show(groups, std::string(settings.menuBarSensor.id()));
    std::vector<Picker::Option> languages;
    for (const settingspage::LanguageEntry& entry : settingspage::languageEntries())
        languages.push_back({entry.code, entry.label});
    language_->show(languages, settings.language);

    login_->refresh();
    loginErrorText_->setVisible(loginError_.has_value());
    if (loginError_) texts::set(loginErrorText_, *loginError_);
    for (SwitchRow* row : switches_) row->refresh();

    for (ThemeSwatch* swatch : swatches_) swatch->setSelected(swatch->theme() == settings.theme);
    darkOnly_->setVisible(settings.theme.darkOnly());
    appearanceChoice_->setVisible(!settings.theme.darkOnly());
    appearanceChoice_->refresh();

    refreshHelper();
    refreshUpdates();
}

void SettingsView::refreshHelper() {
    const HelperClient::State& state = helper_.state();
    helperTitle_->setDetail(q(state.title()));

    const std::optional<HelperStatus>& status = helper_.status();
    pills_->setVisible(status.has_value());
    deleteLayout(pillRow_);
    if (status) {
        for (const settingspage::PillSpec& spec : settingspage::helperPills(*status, std::chrono::system_clock::now()))
            pillRow_->addWidget(
                new Pill(q(spec.text), spec.symbol,
                         spec.tint == settingspage::Tint::tide ? Theme::tideText() : role(Palette::Field::accent2)));
        pillRow_->addStretch();
    }

    helperError_->setVisible(helper_.lastError().has_value());
    if (helper_.lastError()) texts::set(helperError_, *helper_.lastError());
    helperUpdate_->setVisible(helper_.olderVersion().has_value());
    if (helper_.olderVersion())
        texts::set(helperUpdate_, L10n::text("helper.updateAvailable", {{"version", *helper_.olderVersion()}}));

    const settingspage::HelperButtons buttons = settingspage::helperButtons(
        state.kind() == HelperClient::State::Case::ready, state.kind() == HelperClient::State::Case::missing,
        helper_.olderVersion().has_value(), helper_.installing());
    texts::set(install_, buttons.installTitle);
    install_->setPrimary(buttons.installPrimary);
    install_->setEnabled(buttons.enabled);
    uninstall_->setVisible(buttons.showUninstall);
    uninstall_->setEnabled(buttons.enabled);
}

void SettingsView::refreshUpdates() {
    const settingspage::UpdateState state = settingspage::updateState(updater_.phase(), updater_.release());
    updateLine_->setVisible(state.line.has_value());
    if (state.line) texts::set(updateLine_, *state.line);
    updateLine_->setColor(role(state.failure ? Palette::Field::accent2 : Palette::Field::muted));
    available_->setVisible(state.available.has_value());
    if (state.available) {
        texts::set(availableTitle_, state.available->title);
        deleteLayout(notes_);
        for (const std::string& note : state.available->notes) {
            auto* line = smallText(note, role(Palette::Field::muted));
            line->setObjectName("settings.note");
            notes_->addWidget(line);
        }
    }
    checkNow_->setVisible(state.checkNow);
}

void SettingsView::setLoginItem(bool on) {
    loginError_ = LoginItem::set(on);
    loginItem_ = loginItemEnabled();
    refresh();
}

void SettingsView::uninstallHelper() {
    helper_.releaseAllAndWait();
    helper_.run({"--uninstall"}, {});
}

void SettingsView::openResource(const std::string& name, const std::string& ext) {
    if (const std::optional<std::filesystem::path> file = Bundle::resource(name, ext))
        opener_(QUrl::fromLocalFile(q(file->string())));
}

}  // namespace morvane
