#include "MorvaneFanControl/screens/windows/WindowAppearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane::WindowAppearance {
namespace {

constexpr char appliedProperty[] = "morvaneAppearanceApplied";

}  // namespace

Appearance of(const AppModel& model) {
    if (const auto& forced = model.appearance()) return *forced;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

void apply(QWidget* widget, const AppModel& model) {
    const Appearance appearance = of(model);
    const QVariant applied = widget->property(appliedProperty);
    if (applied.isValid() && applied.toInt() == static_cast<int>(appearance)) return;
    widget->setProperty(appliedProperty, static_cast<int>(appearance));
    kit::setAppearance(widget, appearance);
}

}  // namespace morvane::WindowAppearance
