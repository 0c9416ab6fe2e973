/*
 * Keeps the theme in force, hands out shared adaptive colours built from its palettes, maps
 * temperatures onto a heat scale, and registers and picks the interface fonts. Each colour
 * accessor goes through cached, which stores a ThemeColor under a name and drops every entry once
 * the theme changes. Callers therefore get the same shared object until setCurrent picks another
 * theme. The ThemeColor stores only its builder, and the palette is looked up again on every
 * resolve. display remembers whether Space Grotesk is installed, and registerFonts clears that
 * memory so the next call looks again.
 */
#include "MorvaneFanControl/core/theme/Theme.h"

#include <QFontDatabase>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Quellis/support/Bundle.h"

namespace morvane {

namespace Theme {

namespace {

// Read by colour resolution wherever it happens, hence atomic.
std::atomic<AppTheme::Value> theme{AppTheme::morvane};

// Main thread only.
struct Cache {
    // The theme that the entries in colors were built under. It starts empty, so the first lookup
    // always starts from a clear map.
    std::optional<AppTheme> theme;
    std::map<std::string, Color> colors;
};
Cache cache;
// Whether the Space Grotesk family is known; empty until display first asks.
std::optional<bool> hasSpaceGrotesk;

// Returns the colour stored under key and runs build only on a miss. A theme change between calls
// clears the whole map first. For example, after setCurrent(ocean) a call to hex(accent) makes a
// fresh ThemeColor instead of returning the one handed out before.
template <class Build>
Color cached(const std::string& key, Build build) {
    if (cache.theme != current()) {
        cache.colors.clear();
        cache.theme = current();
    }
    if (const auto found = cache.colors.find(key); found != cache.colors.end()) return found->second;
    auto color = std::make_shared<const ThemeColor>(std::move(build));
    cache.colors.emplace(key, color);
    return color;
}

// A weighted sum of the 0–1 channel values, so the result lies between 0 and 1. onAccent treats
// anything above 0.55 as a light accent.
double luminance(std::uint32_t value) {
    const auto color = rgb(value);
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

// Mixes each channel linearly: fraction 0 gives from, 1 gives to and 0.5 the midpoint. The result
// is opaque.
QColor blend(std::uint32_t from, std::uint32_t to, double fraction) {
    const auto a = rgb(from);
    const auto b = rgb(to);
    const auto mix = [fraction](float x, float y) { return (1 - fraction) * x + fraction * y; };
    return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())),
                            static_cast<float>(mix(a.greenF(), b.greenF())),
                            static_cast<float>(mix(a.blueF(), b.blueF())));
}

}  // namespace

AppTheme current() { return theme.load(); }

void setCurrent(AppTheme value) { theme.store(value); }

const Palette& palette(Appearance appearance) { return Palette::of(current(), appearance); }

// The cache key carries the field's ordinal (accent is "field.6"), so each field gets its own
// shared colour.
Color hex(Palette::Field field) {
    return cached("field." + std::to_string(static_cast<int>(field)),
                  [field](const Palette& p) { return rgb(p[field]); });
}

Color tideText() {
    return cached("tideText", [](const Palette& p) { return rgb(p.accentText.value_or(p.accent)); });
}

Color tideMist() {
    return cached("tideMist", [](const Palette& p) {
        auto color = rgb(p.accent);
        color.setAlphaF(0.16f);
        return color;
    });
}

Color onAccent() {
    return cached("onAccent",
                  [](const Palette& p) { return luminance(p.accent) > 0.55 ? rgb(p.background) : QColor(Qt::white); });
}

// Example: 63.5 °C gives round(23.5) = 24. 30 °C gives -10 and clamps to 0, and 95 °C gives 55 and
// clamps to 50.
int heatStep(double celsius) {
    // round() is half away from zero.
    return static_cast<int>(std::clamp(std::round(celsius - 40), 0.0, 50.0));
}

Color heat(std::optional<double> celsius) {
    // No reading, or a NaN reading, takes the muted colour instead of a step.
    if (!celsius || std::isnan(*celsius)) return hex(Palette::Field::muted);
    const int step = heatStep(*celsius);
    // One cache entry per step, so at most 51. Step 25 blends heatCool and heatHot half and half.
    return cached("heat" + std::to_string(step),
                  [step](const Palette& p) { return blend(p.heatCool, p.heatHot, step / 50.0); });
}

std::optional<Appearance> appearance(AppTheme forTheme, AppAppearance choice) {
    // A dark-only theme forces dark whatever the user chose.
    if (forTheme.darkOnly()) return Appearance::dark;
    switch (choice) {
        case AppAppearance::system: return std::nullopt;
        case AppAppearance::light: return Appearance::light;
        case AppAppearance::dark: return Appearance::dark;
    }
    return std::nullopt;
}

void registerFonts() {
    namespace fs = std::filesystem;
    const auto folder = Bundle::resourcesFolder() / "Fonts";
    std::error_code error;
    std::vector<fs::path> files;
    // A missing or unreadable folder ends the loop with nothing collected, and no error is
    // reported.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // TrueType files, and the OpenType and collection files the stand-in
        // system font and the CJK font ship as.
        if (extension == ".ttf" || extension == ".otf" || extension == ".ttc") files.push_back(it->path());
    }
    // Sorting makes the fonts register in the same path order on every start.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    // Forget the earlier family check, since the registered fonts may now include Space Grotesk.
    hasSpaceGrotesk.reset();
}

QFont display(double size, QFont::Weight weight) {
    if (!hasSpaceGrotesk) hasSpaceGrotesk = QFontDatabase::families().contains(u"Space Grotesk");
    QFont font(*hasSpaceGrotesk ? QStringLiteral("Space Grotesk") : QStringLiteral("Inter"));
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

}  // namespace Theme

}  // namespace morvane
