#pragma once
// The look of the application's push buttons: primary (accent gradient,
// onAccent text, no visible border) or quiet (tile fill, text colour, line
// border); rounded rectangle 9, padding 14 × 7, system font 13 semibold, drawn
// at opacity 0.8 while pressed.

#include <QPushButton>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

struct MorvaneButtonStyle {
    bool primary = false;

    // What the style draws, for one state of the button.
    struct Look {
        bool gradientFill;            // accent gradient when set, else fill
        Color fill;                   // palette tile (quiet only)
        Color foreground;             // Theme::onAccent or palette text
        std::optional<Color> border;  // palette line; none = fully transparent
        double opacity;               // 0.8 pressed, 1 otherwise
    };
    Look look(bool pressed) const;

    static constexpr double radius = 9;
    static constexpr double paddingX = 14;
    static constexpr double paddingY = 7;
    static constexpr double fontSize = 13;
};

// A push button drawn in MorvaneButtonStyle, with an optional leading symbol.
// Disabled buttons of either kind are drawn flat: tile fill, line border, muted
// title.
class MorvaneButton : public QPushButton {
public:
    MorvaneButton(const QString& text, bool primary, std::optional<std::string> symbol = std::nullopt,
                  QWidget* parent = nullptr);

    void setPrimary(bool primary);
    bool primary() const { return style_.primary; }
    void setSymbol(std::optional<std::string> symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MorvaneButtonStyle style_;
    std::optional<std::string> symbol_;
    // The tooltip this button set itself, to tell the whole of a shortened title.
    QString ownTooltip_;
};

}  // namespace morvane
