#include "MorvaneFanControl/screens/windows/LanguageChange.h"

#include <QCoreApplication>
#include <QEvent>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

LanguageChange::LanguageChange(AppModel& model, QObject* parent) : QObject(parent), language_(L10n::current()) {
    connect(&model, &AppModel::changed, this, [this] {
        std::string now = L10n::current();
        if (now == language_) return;
        language_ = std::move(now);
        // The application hands the event on to every window and, from each,
        // to every widget in it.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LanguageChange));
    });
}

}  // namespace morvane
