#include "MorvaneFanControl/screens/windows/SectionViews.h"

#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::SectionViews {
namespace {

// A screen that is not part of this build yet: its title, centred.
QWidget* placeholder(const std::string& title) {
    auto* screen = new QWidget;
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(new Label(QString::fromStdString(title), Theme::display(22, QFont::Bold),
                                Theme::hex(Palette::Field::muted)),
                      0, Qt::AlignCenter);
    return screen;
}

}  // namespace

QWidget* make(AppSection section, AppModel&) { return placeholder(AppSections::title(section)); }

QWidget* makeReport(AppModel&) {
    QWidget* sheet = placeholder(L10n::text("settings.report"));
    sheet->setMinimumSize(480, 320);
    return sheet;
}

}  // namespace morvane::SectionViews
