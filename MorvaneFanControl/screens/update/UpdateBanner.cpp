#include "MorvaneFanControl/screens/update/UpdateBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"

namespace morvane {

UpdateBanner::UpdateBanner(Updater& updater, bool compact, QWidget* parent)
    : QWidget(parent), updater_(updater), compact_(compact) {
    auto* row = new QHBoxLayout(this);
    const int padding = compact_ ? 10 : 14;
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    icon_ = new SymbolView("arrow.down.circle.fill", Theme::hex(Palette::Field::accent), compact_ ? 15 : 20);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new Label({}, kit::systemFont(compact_ ? 12 : 13, QFont::DemiBold), Theme::hex(Palette::Field::text));
    title_->setWordWrap(true);
    note_ = new Label({}, kit::systemFont(11), Theme::hex(Palette::Field::muted));
    note_->setWordWrap(true);
    // At most two lines of the note.
    note_->setMaximumHeight(QFontMetrics(note_->font()).lineSpacing() * 2);
    texts->addWidget(title_);
    texts->addWidget(note_);
    row->addLayout(texts, 1);
    button_ = new MorvaneButton({}, true);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, &updater_, [this] { updater_.install(); });
    connect(&updater_, &Updater::changed, this, &UpdateBanner::refresh);
    hide();
    refresh();
}

void UpdateBanner::refresh() { display(UpdateBannerContent::make(updater_.phase(), updater_.release(), compact_)); }

void UpdateBanner::display(std::optional<UpdateBannerContent> content) {
    if (content == content_ && shown_ == content.has_value()) return;
    content_ = std::move(content);
    shown_ = content_.has_value();
    setVisible(shown_);
    if (!content_) return;
    title_->setText(QString::fromStdString(content_->title));
    note_->setVisible(content_->note.has_value());
    note_->setText(QString::fromStdString(content_->note.value_or("")));
    button_->setText(QString::fromStdString(content_->button));
    button_->setEnabled(content_->enabled);
}

void UpdateBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kit::roundedRect(rect(), 12), kit::resolve(Theme::tideMist(), this));
}

void UpdateBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    content_.reset();
    shown_ = false;
    refresh();
}

}  // namespace morvane
