#pragma once
// The settings card of updates: the running version, what the updater is
// doing, an offered release with its notes and install button, automatic
// updates and a check on demand.

#include <string>
#include <vector>

#include "MorvaneFanControl/ui/kit/Card.h"

class QVBoxLayout;

namespace morvane {

class AppModel;
class Label;
class MorvaneButton;
class SwitchRow;
class Updater;

class UpdatesCard : public Card {
public:
    UpdatesCard(AppModel& model, Updater& updater, QWidget* parent = nullptr);

    // Shows the updater's phase and release, and the automatic-update setting, again.
    void refresh();

private:
    Updater& updater_;
    Label* line_;
    QWidget* available_;
    Label* availableTitle_;
    QVBoxLayout* notes_;
    // The notes that notes_ holds.
    std::vector<std::string> shownNotes_;
    SwitchRow* autoUpdate_;
    MorvaneButton* checkNow_;
};

}  // namespace morvane
