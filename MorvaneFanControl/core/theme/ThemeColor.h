#pragma once
// A colour that adapts to the appearance: it is built again, from the palette
// of the theme in force, each time it is resolved for an appearance.

#include <QColor>
#include <functional>
#include <memory>

#include "MorvaneFanControl/core/theme/Palette.h"

namespace morvane {

class ThemeColor {
public:
    using Builder = std::function<QColor(const Palette&)>;

    explicit ThemeColor(Builder build) : build_(std::move(build)) {}

    // The concrete colour for one appearance, from Theme::palette of that appearance.
    QColor resolve(Appearance appearance) const;

private:
    Builder build_;
};

// Colours are shared: each one is built once per theme and handed out again.
using Color = std::shared_ptr<const ThemeColor>;

// An opaque sRGB colour from 0xRRGGBB.
QColor rgb(std::uint32_t value);

}  // namespace morvane
