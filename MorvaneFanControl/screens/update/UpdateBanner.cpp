/*
 * Lays out the update banner as one row of icon, texts and button, with a row beneath that takes
 * the button when the title will not fit beside it. The updater's changed signal calls refresh,
 * which builds content with UpdateBannerContent::make and passes it to display. Display skips
 * repeats, hides the banner for no content, and otherwise fills the texts and places the button. A
 * language change drops the cached content, so the same phase is shown again in the new words.
 */
#include "MorvaneFanControl/screens/update/UpdateBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"

namespace morvane {
namespace {

// The gap between row items, which buttonFitsBeside counts twice.
constexpr int bannerSpacing = 10;

}  // namespace

UpdateBanner::UpdateBanner(Updater& updater, bool compact, QWidget* parent)
    : QWidget(parent), updater_(updater), compact_(compact) {
    auto* column = new QVBoxLayout(this);
    const int padding = compact_ ? 10 : 14;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(bannerSpacing);
    row_ = row;
    under_ = new QHBoxLayout;
    column->addLayout(row_);
    column->addLayout(under_);
    icon_ = new SymbolView("arrow.down.circle.fill", Theme::hex(Palette::Field::accent), compact_ ? 15 : 20);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new Label({}, kit::systemFont(compact_ ? 12 : 13, QFont::DemiBold), Theme::hex(Palette::Field::text));
    title_->setWordWrap(true);
    // The note's first two lines.
    note_ = new LineLimitedLabel(2, kit::systemFont(11), Theme::hex(Palette::Field::muted));
    note_->setObjectName("update.note");
    texts->addWidget(title_);
    texts->addWidget(note_);
    row->addLayout(texts, 1);
    button_ = new MorvaneButton({}, true);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, &updater_, [this] { updater_.install(); });
    connect(&updater_, &Updater::changed, this, &UpdateBanner::refresh);
    // The banner starts hidden, because a first refresh with no content returns early in display
    // without touching visibility.
    hide();
    refresh();
}

void UpdateBanner::refresh() { display(UpdateBannerContent::make(updater_.phase(), updater_.release(), compact_)); }

void UpdateBanner::display(std::optional<UpdateBannerContent> content) {
    // Equal content with an unchanged shown state returns early, so repeated changed signals cost
    // nothing.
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
    placeButton();
}

bool UpdateBanner::buttonFitsBeside(int width) const {
    const QMargins margins = layout()->contentsMargins();
    // The room for the title is the width minus the side margins, the icon, two gaps and the
    // button's preferred width. For example, a 300-wide compact banner with margins of 10, an icon
    // 15 wide and a 90-wide button leaves 300−20−15−20−90 = 155.
    const int room = width - margins.left() - margins.right() - icon_->sizeHint().width() - 2 * bannerSpacing -
                     button_->sizeHint().width();
    if (room <= 0) return false;
    const QFontMetrics metrics(title_->font());
    // The title is measured word-wrapped in that room inside a very tall box. It fits only when no
    // word is wider than the room and it takes at most two lines.
    const QRect needed = metrics.boundingRect(QRect(0, 0, room, 1 << 16), Qt::TextWordWrap, title_->text());
    return needed.width() <= room && needed.height() <= 2 * metrics.lineSpacing();
}

void UpdateBanner::placeButton() {
    const bool below = !buttonFitsBeside(width());
    if (below == below_) return;
    below_ = below;
    // Removing the button from both rows does nothing to the row that lacks it, so the button ends
    // up in exactly one row.
    row_->removeWidget(button_);
    under_->removeWidget(button_);
    if (below_)
        under_->addWidget(button_, 0, Qt::AlignRight);
    else
        row_->addWidget(button_, 0, Qt::AlignVCenter);
}

void UpdateBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButton();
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
