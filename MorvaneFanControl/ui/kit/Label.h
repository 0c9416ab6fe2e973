#pragma once
// A text label in a theme colour that follows the theme and appearance in
// force each time it is drawn.

#include <QLabel>

#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

class Label : public QLabel {
public:
    Label(const QString& text, const QFont& font, Color color, QWidget* parent = nullptr);

    void setColor(Color color);
    const Color& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color color_;
};

}  // namespace morvane
