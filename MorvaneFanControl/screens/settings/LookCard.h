#pragma once
// The settings card of the look: a swatch for every colour theme and the
// appearance choice, which a dark-only theme replaces by a note.

#include <vector>

#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class AppModel;
class Label;
class SegmentedControl;
class ThemeSwatch;

class LookCard : public Card {
public:
    explicit LookCard(AppModel& model, QWidget* parent = nullptr);

    // Shows the model's theme and appearance again.
    void refresh();

private:
    AppModel& model_;
    std::vector<ThemeSwatch*> swatches_;
    SegmentedControl* appearanceChoice_ = nullptr;
    Label* darkOnly_ = nullptr;
};

}  // namespace morvane
