#pragma once
// A clickable preview of one colour theme, drawn in that theme's own colours
// (light or dark as the place it is shown in), with the theme's name below.

#include <QAbstractButton>
#include <functional>

#include "MorvaneFanControl/core/theme/AppTheme.h"
#include "MorvaneFanControl/core/theme/Appearance.h"
#include "MorvaneFanControl/core/theme/Palette.h"

namespace morvane {

class ThemeSwatch : public QAbstractButton {
public:
    ThemeSwatch(AppTheme theme, bool selected, std::function<void()> action, QWidget* parent = nullptr);

    void setSelected(bool selected);
    AppTheme theme() const { return theme_; }
    bool selected() const { return selected_; }

    // The previewed palette: ocean and terminal always dark, others as scheme.
    static const Palette& palette(AppTheme theme, Appearance scheme);
    // The palette of this swatch in the scheme where it is shown.
    const Palette& palette() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double radius = 11;
    static constexpr double previewHeight = 74;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTheme theme_;
    bool selected_;
    std::function<void()> action_;
};

}  // namespace morvane
