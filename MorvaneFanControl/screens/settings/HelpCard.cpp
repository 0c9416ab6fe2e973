/*
 * Builds the settings card of help: a section title, a muted wrapping explanation and one
 * primary-style button. The card keeps no state of its own; its button only sets a flag on the
 * model.
 */
#include "MorvaneFanControl/screens/settings/HelpCard.h"

#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/settings/SettingsRows.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

using texts::q;

HelpCard::HelpCard(AppModel& model, QWidget* parent) : Card(16, nullptr, parent) {
    setObjectName("settings.helpCard");
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(new SectionTitle(q(L10n::text("settings.help"))));
    contentLayout()->addWidget(
        settingspage::smallText(L10n::text("settings.helpText"), Theme::hex(Palette::Field::muted)));
    auto* report = new MorvaneButton(q(L10n::text("settings.report")), true);
    report->setObjectName("settings.report");
    // The model is captured by reference, so it must outlive this card; each click sets the
    // show-report flag to true again.
    connect(report, &QPushButton::clicked, this, [&model] { model.setShowReport(true); });
    contentLayout()->addWidget(report, 0, Qt::AlignLeft);
}

}  // namespace morvane
