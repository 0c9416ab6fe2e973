#pragma once
// A text label in a theme colour that follows the theme and appearance in
// force each time it is drawn. It shows plain text only, without control or
// direction characters (kit::plain), whatever its text came from.

#include <QLabel>

#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

class Label : public QLabel {
public:
    Label(const QString& text, const QFont& font, Color color, QWidget* parent = nullptr);

    // Replaces the text, unless it shows already.
    void setText(const QString& text);

    void setColor(Color color);
    const Color& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color color_;
};

}  // namespace morvane
