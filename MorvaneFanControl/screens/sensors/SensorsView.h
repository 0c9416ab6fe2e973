#pragma once
// The main window's sensors section: every temperature of the latest
// snapshot, one card per sensor group with its highest value and a grid of
// its readings, hottest first. It only reads the model.

#include <utility>
#include <vector>

#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/sensors/SensorCards.h"

namespace morvane {

class AppModel;
class Card;
class Label;

class SensorsView : public Page {
public:
    explicit SensorsView(AppModel& model, QWidget* parent = nullptr);

    // Shows the model's snapshot again; called on every announcement.
    void refresh();

private:
    AppModel& model_;
    Label* title_;
    Label* hint_;
    Card* none_;
    Label* noneText_;
    QWidget* cardsHolder_;
    std::vector<std::pair<SensorGroup::Value, std::size_t>> shape_;
};

}  // namespace morvane
