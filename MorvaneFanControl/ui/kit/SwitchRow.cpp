/*
 * Switch paints a checkable capsule with a white knob at the leading or trailing end, and
 * SwitchRow sets it beside a title and optional detail. The row keeps the switch and its
 * Binding<bool> in step both ways: toggling the switch writes the binding, and refresh copies the
 * binding back into the switch with its signals blocked, so that copy is not written back.
 */
#include "MorvaneFanControl/ui/kit/SwitchRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <limits>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

namespace {

constexpr int trackWidth = 38;
constexpr int trackHeight = 22;
constexpr double knobInset = 2;

}  // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    kit::giveFocusRing(this, std::numeric_limits<double>::max());
}

QSize Switch::sizeHint() const { return {trackWidth, trackHeight}; }

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled switch keeps its state colours but is drawn at half opacity.
    if (!isEnabled()) painter.setOpacity(0.5);
    // The track keeps its 38 by 22 size and is centred however large the widget is made.
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    if (isChecked()) {
        painter.fillPath(kit::capsule(track), kit::color(Palette::Field::accent, this));
    } else {
        // A tint of muted shows on light and dark cards alike, where tile and line are faint.
        QColor off = kit::color(Palette::Field::muted, this);
        off.setAlphaF(0.3f);
        painter.fillPath(kit::capsule(track), off);
    }
    // Knob side is 22 - 2·2 = 18; when checked it sits at track.right() - 20, leaving the same
    // 2-point inset as on the left.
    const double knob = trackHeight - 2 * knobInset;
    const double x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    // A faint dark outline keeps the white knob visible on light tracks.
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));
}

SwitchRow::SwitchRow(const QString& title, std::optional<QString> detail, Binding<bool> isOn, QWidget* parent)
    : QWidget(parent), isOn_(std::move(isOn)), switch_(new Switch(this)) {
    // Maximum keeps the row from growing taller than its content.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new Label(title, kit::systemFont(13, QFont::Medium), Theme::hex(Palette::Field::text), this));
    if (detail) {
        auto* label = new Label(*detail, kit::systemFont(11), Theme::hex(Palette::Field::muted), this);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // Stretch 1 gives the texts all spare width, pushing the switch to the trailing edge.
    row->addLayout(texts, 1);
    // Together with the row spacing on both sides, this leaves at least 44 points between texts
    // and switch.
    row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    row->addWidget(switch_, 0, Qt::AlignVCenter);

    // Set before the connect, so the initial state is not written back to the binding.
    switch_->setChecked(isOn_.get());
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { isOn_.set(on); });
}

void SwitchRow::refresh() {
    const bool on = isOn_.get();
    // Returns early when the switch already shows the bound value.
    if (switch_->isChecked() == on) return;
    // Blocks toggled, so showing the owner's value does not set the binding again.
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
}

}  // namespace morvane
