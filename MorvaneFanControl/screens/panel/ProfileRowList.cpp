/*
 * Shows a title, a reason pill and one button per profile row. show rebuilds the buttons from
 * scratch whenever the row list differs from the last one shown. Each button hands its profile id
 * to the choose callback.
 */
#include "MorvaneFanControl/screens/panel/ProfileRowList.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

ProfileRowList::ProfileRowList(std::function<void(const std::string&)> choose, QWidget* parent)
    : QWidget(parent), choose_(std::move(choose)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    title_ = new Label({}, kit::systemFont(11, QFont::Medium), Theme::hex(Palette::Field::muted));
    pill_ = new Pill({}, "wand.and.stars", Theme::hex(Palette::Field::accent2));
    // Hidden until show gets a reason.
    pill_->hide();
    titleRow->addWidget(title_);
    titleRow->addWidget(pill_);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    list_ = new QVBoxLayout;
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(2);
    column->addLayout(list_);
    retranslate();
}

void ProfileRowList::retranslate() { title_->setText(QString::fromStdString(L10n::text("menu.profile"))); }

void ProfileRowList::show(const std::vector<MenuBarContent::ProfileRow>& rows,
                          const std::optional<std::string>& reason) {
    // The pill is updated on every call, before the row comparison, so a change of reason alone
    // shows without rebuilding the rows.
    pill_->setVisible(reason.has_value());
    if (reason) pill_->setText(QString::fromStdString(*reason));
    if (rows == shown_) return;
    shown_ = rows;
    // deleteLater defers destruction to the event loop, so a button whose own click led here is
    // not destroyed while its handler is still running.
    for (auto& row : widgets_) row.button->deleteLater();
    widgets_.clear();
    for (const auto& row : rows) {
        auto* button = new RowButton(7, QMargins(7, 5, 7, 5), 8);
        // Each row's object name carries its profile id.
        button->setObjectName(QString::fromStdString("menu.profileRow." + row.id));
        auto* symbol = new SymbolView(row.symbol, Theme::hex(Palette::Field::accent), 13);
        symbol->setFixedWidth(16);
        auto* name =
            new ElidedLabel(QString::fromStdString(row.name), kit::systemFont(13), Theme::hex(Palette::Field::text));
        name->setObjectName("menu.profileRow.name");
        button->add(symbol);
        button->add(name, 1);
        // The active row gets a checkmark and a tinted fill; the other rows have neither.
        if (row.active) {
            auto* check = new SymbolView("checkmark", Theme::hex(Palette::Field::accent2), 11);
            check->setObjectName("menu.profileRow.check");
            button->add(check);
            button->setFill(Theme::tideMist());
        }
        // The id is copied into the lambda, so the callback does not depend on rows or shown_
        // after this call.
        const std::string id = row.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { choose_(id); });
        list_->addWidget(button);
        widgets_.push_back({row.id, button, name, row.active});
    }
}

}  // namespace morvane
