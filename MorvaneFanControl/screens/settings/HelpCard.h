#pragma once
// The settings card of help: a short text and the button that opens the
// problem report.

#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class AppModel;

class HelpCard : public Card {
public:
    explicit HelpCard(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace morvane
