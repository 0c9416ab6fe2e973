/*
 * Binds a ReportView::Source to an AppModel. Diagnostics are read from the model, sends go to
 * Reporter::send with the model, and observe ties the model's changed signal to the receiver, so
 * the connection ends with the receiver. Each function holds the model by reference.
 */
#include <QObject>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/screens/report/ReportView.h"

namespace morvane {

ReportView::Source ReportView::Source::of(AppModel& model) {
    Source source;
    source.diagnostics = [&model] { return Reporter::diagnostics(model); };
    source.send = [&model](Reporter::Category category, std::string message, std::string email,
                           std::optional<Json> diagnostics, Reporter::Completion completion) {
        Reporter::send(category, message, email, std::move(diagnostics), model, std::move(completion));
    };
    source.observe = [&model](QObject* receiver, std::function<void()> onChange) {
        QObject::connect(&model, &AppModel::changed, receiver, std::move(onChange));
    };
    return source;
}

}  // namespace morvane
