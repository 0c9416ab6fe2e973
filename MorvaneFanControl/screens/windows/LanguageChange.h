#pragma once
// Tells every widget of the application that the interface language changed:
// each gets a QEvent::LanguageChange in its changeEvent and shows its texts
// again from L10n. Watches the model and posts the event once per change.
#include <QObject>
#include <string>

namespace morvane {

class AppModel;

class LanguageChange : public QObject {
    Q_OBJECT
public:
    explicit LanguageChange(AppModel& model, QObject* parent = nullptr);

private:
    std::string language_;
};

}  // namespace morvane
