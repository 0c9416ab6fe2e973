/*
 * Builds the main window's left column and keeps it up to date: one row button per section in
 * AppSections::allCases, and a card with the active profile's symbol and name. The selected row is
 * drawn in the text colour, in demi-bold, on a filled background. Clicks select a section and
 * announce it. Model changes and language changes refresh the card, which is only set again when
 * the profile's id or name differ from what it last showed.
 */
#include "MorvaneFanControl/screens/windows/Sidebar.h"

#include <QEvent>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/ui/kit/BrandMark.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "MorvaneFanControl/ui/kit/WaveLine.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
Sidebar::Sidebar(AppModel& model, AppSection selected, QWidget* parent)
    : QWidget(parent), model_(model), selected_(selected) {
    // The column keeps columnWidth whatever its contents ask for.
    setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(4);

    auto* brand = new BrandMark(16);
    auto* brandBox = new QVBoxLayout;
    brandBox->setContentsMargins(12, 18, 12, 14);
    brandBox->addWidget(brand, 0, Qt::AlignLeft);
    column->addLayout(brandBox);

    for (auto section : AppSections::allCases) {
        auto* button = new RowButton(9, QMargins(12, 8, 12, 8), 10);
        auto* symbol = new SymbolView(std::string(AppSections::symbol(section)), Theme::hex(Palette::Field::muted), 13);
        symbol->setFixedWidth(18);
        auto* title = new Label(QString::fromStdString(AppSections::title(section)), kit::systemFont(13),
                                Theme::hex(Palette::Field::muted));
        button->add(symbol);
        button->add(title);
        button->addStretch();
        // The button is highlighted before the signal goes out, so a listener that reads
        // selected() sees the new section. Choosing the section already selected still emits.
        connect(button, &QAbstractButton::clicked, this, [this, section] {
            select(section);
            emit sectionChosen(section);
        });
        column->addWidget(button);
        buttons_.emplace(section, Entry{button, title, symbol});
    }
    column->addStretch(1);

    auto* card = new QVBoxLayout;
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(6);
    cardTitle_ = new Label(kit::qs(L10n::text("sidebar.activeProfile")), kit::systemFont(10.5),
                           Theme::hex(Palette::Field::muted));
    card->addWidget(cardTitle_);
    auto* profileRow = new QHBoxLayout;
    profileRow->setSpacing(6);
    profileSymbol_ = new SymbolView("gearshape", Theme::hex(Palette::Field::accent2), 12.5);
    profileName_ = new ElidedLabel({}, kit::systemFont(12.5, QFont::DemiBold), Theme::hex(Palette::Field::text));
    profileName_->setObjectName("sidebar.profileName");
    profileRow->addWidget(profileSymbol_);
    profileRow->addWidget(profileName_, 1);
    card->addLayout(profileRow);
    card->addWidget(new WaveLine(2));
    column->addLayout(card);

    showSelection();
    showActiveProfile();
    // Every model change reruns showActiveProfile; the shownProfile_ check makes repeats with the
    // same profile do nothing.
    connect(&model_, &AppModel::changed, this, &Sidebar::showActiveProfile);
}

void Sidebar::select(AppSection section) {
    // Nothing is restyled when the section is already the selected one.
    if (section == selected_) return;
    selected_ = section;
    showSelection();
}

bool Sidebar::highlighted(AppSection section) const {
    // at throws for a section that has no button, that is, one not listed in
    // AppSections::allCases.
    const auto& entry = buttons_.at(section);
    // Reads back the weight that showSelection gave the title, so the answer is what is drawn, not
    // just selected_.
    return entry.title->font().weight() == QFont::DemiBold;
}

QString Sidebar::activeProfileName() const { return profileName_->text(); }

void Sidebar::retranslate() {
    for (auto& [section, entry] : buttons_) entry.title->setText(QString::fromStdString(AppSections::title(section)));
    cardTitle_->setText(kit::qs(L10n::text("sidebar.activeProfile")));
    // Clearing the remembered text makes showActiveProfile set the name again even when the
    // profile is unchanged.
    shownProfile_.clear();
    showActiveProfile();
}

void Sidebar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void Sidebar::showSelection() {
    for (auto& [section, entry] : buttons_) {
        const bool on = section == selected_;
        const auto colour = Theme::hex(on ? Palette::Field::text : Palette::Field::muted);
        entry.title->setFont(kit::systemFont(13, on ? QFont::DemiBold : QFont::Normal));
        entry.title->setColor(colour);
        entry.symbol->setColor(colour);
        // Only the selected row gets the tide-mist fill; every other row is made clear.
        entry.button->setFill(on ? std::optional<Color>(Theme::tideMist()) : std::nullopt);
    }
}

void Sidebar::showActiveProfile() {
    const Profile profile = model_.profile(model_.activeProfileID());
    // Id and display name are joined by a newline, so both a switch to another profile and a
    // rename count as a change. For example, id p1 named Quiet gives "p1", a newline, then
    // "Quiet".
    const std::string shown = profile.id + '\n' + profile.displayName();
    if (shown == shownProfile_) return;
    shownProfile_ = shown;
    profileSymbol_->setName(std::string(profile.symbol()));
    profileName_->setText(QString::fromStdString(profile.displayName()));
}

}  // namespace morvane
