/*
 * A QSlider whose paintEvent draws a track, an accent fill up to the knob and a white knob, placed
 * at the centre of the handle rectangle the style computes.
 */
#include "MorvaneFanControl/ui/kit/AccentSlider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

AccentSlider::AccentSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Room for the 16-pixel knob plus 2 pixels above and below.
    setMinimumHeight(knob + 4);
    kit::giveFocusRing(this, 6);
}

void AccentSlider::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRectF handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const double middle = height() / 2.0;
    // The track is inset by half a knob at each end, so the knob's centre stays on it and the knob
    // inside the widget.
    const QRectF track(knob / 2.0, middle - 2, width() - knob, 4);
    QColor rest = kit::color(Palette::Field::muted, this);
    rest.setAlphaF(0.3f);
    painter.fillPath(kit::capsule(track), rest);
    // Clamped so the accent fill never gets a negative width or runs past the track.
    const double at = std::clamp(handle.center().x(), track.left(), track.right());
    painter.fillPath(kit::capsule(QRectF(track.left(), track.top(), at - track.left(), track.height())),
                     kit::color(Palette::Field::accent, this));
    painter.setPen(QPen(QColor(0, 0, 0, hasFocus() ? 110 : 60), 1));
    painter.setBrush(Qt::white);
    // A radius of 7.5 with a 1-pixel pen puts the border's outer edge at 8, half the knob.
    painter.drawEllipse(QPointF(at, middle), knob / 2.0 - 0.5, knob / 2.0 - 0.5);
}

}  // namespace morvane
