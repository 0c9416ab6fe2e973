#include "MorvaneFanControl/screens/windows/WindowAppearance.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane::WindowAppearance {
namespace {

constexpr char appliedProperty[] = "morvaneAppearanceApplied";
// What the palette of a widget was last made from, and the widget's and the
// application's palettes as apply left them: while all three hold, the
// palette is the one wanted and is not made again.
constexpr char paletteSourceProperty[] = "morvanePaletteSource";
constexpr char widgetPaletteProperty[] = "morvanePaletteKept";
constexpr char applicationPaletteProperty[] = "morvaneApplicationPaletteKept";
// The desktop's own palette, kept on the application while the theme's
// palette replaces it: the desktop's appearance is read from it.
constexpr char desktopPaletteProperty[] = "morvaneDesktopPalette";
// The theme's palette last set on the application, as the application holds
// it (so that comparing with it is mostly comparing two shared copies). An
// application palette that is not this one is the desktop's (a desktop
// switching between light and dark sets its own), and it replaces the kept one.
constexpr char themePaletteProperty[] = "morvaneThemePalette";

QPalette desktopPalette() {
    const QPalette current = QGuiApplication::palette();
    if (!qApp) return current;
    const QVariant ours = qApp->property(themePaletteProperty);
    if (!ours.isValid() || ours.value<QPalette>() != current) return current;
    const QVariant kept = qApp->property(desktopPaletteProperty);
    return kept.isValid() ? kept.value<QPalette>() : current;
}

// Qt's own controls outside a window of ours (the lists of pickers, menus,
// their scroll bars) take the application's palette: it follows the theme too.
void applyToApplication(const QPalette& wanted) {
    if (!qApp) return;
    qApp->setProperty(desktopPaletteProperty, QVariant::fromValue(desktopPalette()));
    qApp->setProperty(themePaletteProperty, QVariant::fromValue(wanted));
    if (QGuiApplication::palette() != wanted) QApplication::setPalette(wanted);
    qApp->setProperty(themePaletteProperty, QVariant::fromValue(QGuiApplication::palette()));
}

// Applies again, once the change is over, whenever the application's palette
// changes: the desktop may have switched between light and dark.
class DesktopWatch : public QObject {
public:
    DesktopWatch(QWidget* widget, const AppModel& model) : QObject(widget), widget_(widget), model_(model) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            QMetaObject::invokeMethod(
                this, [this] { apply(widget_, model_); }, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* widget_;
    const AppModel& model_;
};

Appearance appearanceOn(const AppModel& model, const QPalette& desktop) {
    if (const auto& forced = model.appearance()) return *forced;
    return desktop.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

}  // namespace

Appearance of(const AppModel& model) { return appearanceOn(model, desktopPalette()); }

QPalette palette(Appearance appearance) {
    auto colour = [appearance](Palette::Field field) { return Theme::hex(field)->resolve(appearance); };
    QPalette palette = desktopPalette();
    const QColor background = colour(Palette::Field::background);
    const QColor surface = colour(Palette::Field::surface);
    const QColor tile = colour(Palette::Field::tile);
    const QColor text = colour(Palette::Field::text);
    const QColor muted = colour(Palette::Field::muted);
    const QColor line = colour(Palette::Field::line);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ink = group == QPalette::Disabled ? muted : text;
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Base, tile);
        palette.setColor(group, QPalette::AlternateBase, surface);
        palette.setColor(group, QPalette::Button, tile);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, text);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::ToolTipBase, surface);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, colour(Palette::Field::accent));
        palette.setColor(group, QPalette::HighlightedText, Theme::onAccent()->resolve(appearance));
        palette.setColor(group, QPalette::Light, surface.lighter(120));
        palette.setColor(group, QPalette::Midlight, surface);
        palette.setColor(group, QPalette::Mid, line);
        palette.setColor(group, QPalette::Dark, line.darker(120));
        palette.setColor(group, QPalette::Shadow, line.darker(160));
    }
    return palette;
}

void apply(QWidget* widget, const AppModel& model) {
    const QPalette desktop = desktopPalette();
    const Appearance appearance = appearanceOn(model, desktop);
    // The theme may change without the appearance.
    const QString source = QString::number(static_cast<int>(appearance)) + u' ' +
                           QString::number(static_cast<int>(Theme::current())) + u' ' +
                           QString::number(desktop.cacheKey());
    const bool kept =
        widget->property(paletteSourceProperty).toString() == source &&
        widget->property(widgetPaletteProperty).toLongLong() == widget->palette().cacheKey() &&
        widget->property(applicationPaletteProperty).toLongLong() == QGuiApplication::palette().cacheKey();
    if (!kept) {
        const QPalette wanted = palette(appearance);
        applyToApplication(wanted);
        if (widget->palette() != wanted) widget->setPalette(wanted);
        widget->setProperty(paletteSourceProperty, source);
        widget->setProperty(widgetPaletteProperty, widget->palette().cacheKey());
        widget->setProperty(applicationPaletteProperty, QGuiApplication::palette().cacheKey());
    }
    const QVariant applied = widget->property(appliedProperty);
    if (applied.isValid() && applied.toInt() == static_cast<int>(appearance)) return;
    widget->setProperty(appliedProperty, static_cast<int>(appearance));
    kit::setAppearance(widget, appearance);
}

void follow(QWidget* widget, const AppModel& model) {
    if (qApp) new DesktopWatch(widget, model);
}

}  // namespace morvane::WindowAppearance
