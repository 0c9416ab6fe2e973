#pragma once
// A one-line label that may be narrower than its text: it then ends the text
// with "…" instead of cutting it off, and tells the whole text in its tooltip
// (unless the screen gave it a tooltip of its own).

#include "MorvaneFanControl/ui/kit/Label.h"

namespace morvane {

class ElidedLabel : public Label {
public:
    using Label::Label;

    // The whole text as wide as it wants; no narrower than the ellipsis.
    QSize minimumSizeHint() const override;
    // What the label draws at its width now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The tooltip this label set itself, to tell the whole of an elided text.
    QString ownTooltip_;
};

}  // namespace morvane
