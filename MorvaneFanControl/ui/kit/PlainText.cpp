/*
 * Exposes the shared plain-text cleaning to widgets and installs one application-wide event
 * filter. That filter shows tooltips that Qt would parse as rich text as their escaped plain text
 * instead.
 */
#include "MorvaneFanControl/ui/kit/PlainText.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include "MorvaneFanControl/core/support/PlainText.h"

namespace morvane::kit {

namespace {

// Shows a tooltip that Qt would read as markup as its plain text instead.
class PlainToolTipFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString tip = widget->toolTip();
        // Empty tooltips and ones Qt would not treat as rich text are left to Qt's own handling.
        if (tip.isEmpty() || !Qt::mightBeRichText(tip)) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        // The cleaned text is converted to escaped HTML that keeps whitespace and line breaks, so
        // markup characters appear literally.
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(PlainText::shown(tip), Qt::WhiteSpacePre),
                           widget);
        // Consuming the event stops Qt from showing the markup version as well.
        return true;
    }
};

}  // namespace

QString plain(const QString& text) { return PlainText::shown(text); }

void plainToolTips() {
    auto* application = QCoreApplication::instance();
    static const QString name = QStringLiteral("morvane.plainToolTips");
    // The filter is found by object name among the application's direct children, so repeated
    // calls install nothing more; without an application nothing happens.
    if (!application || application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new PlainToolTipFilter(application);
    filter->setObjectName(name);
    application->installEventFilter(filter);
}

}  // namespace morvane::kit
