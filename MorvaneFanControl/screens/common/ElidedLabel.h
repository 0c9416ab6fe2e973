#pragma once
// A one-line label that may be narrower than its text: it then ends the text
// with "…" instead of cutting it off.

#include "MorvaneFanControl/ui/kit/Label.h"

namespace morvane {

class ElidedLabel : public Label {
public:
    using Label::Label;

    // The whole text as wide as it wants; no narrower than the ellipsis.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvane
