#pragma once
// A one-line label of numbers whose digits all take the same width, so that a
// right-aligned reading keeps its place as it changes.

#include "MorvaneFanControl/ui/kit/Label.h"

namespace morvane {

class TabularLabel : public Label {
public:
    using Label::Label;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvane
