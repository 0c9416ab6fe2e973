#include "MorvaneFanControl/ui/kit/Environment.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "MorvaneFanControl/core/theme/Theme.h"

namespace morvane::kit {

namespace {

constexpr const char* property = "morvaneAppearance";

}  // namespace

void setAppearance(QWidget* widget, Appearance appearance) {
    if (!widget) return;
    widget->setProperty(property, static_cast<int>(appearance));
    widget->update();
    for (auto* child : widget->findChildren<QWidget*>()) child->update();
}

Appearance appearance(const QWidget* widget) {
    for (auto* at = widget; at; at = at->parentWidget()) {
        // Only a widget given an appearance holds the setting, as a dynamic
        // property: its list of names is a quick look, where property() first
        // searches the properties every class of the widget declares.
        if (!at->dynamicPropertyNames().contains(property)) continue;
        const auto value = at->property(property);
        if (value.isValid())
            return value.toInt() == static_cast<int>(Appearance::dark) ? Appearance::dark : Appearance::light;
    }
    return QApplication::palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QColor resolve(const Color& color, const QWidget* widget) {
    return color ? color->resolve(appearance(widget)) : QColor(Qt::transparent);
}

QColor color(Palette::Field field, const QWidget* widget) { return resolve(Theme::hex(field), widget); }

}  // namespace morvane::kit
