/*
 * Builds the interface's fonts so that a size in device-independent pixels becomes the right point
 * size for the primary screen. Each font falls back from its own family to Inter and then to a CJK
 * family chosen by the current language. systemFont(), displayFont() and monospacedFont() differ
 * only in their base font, and points() converts back. tabularWidth() and drawTabular() give every
 * digit a cell as wide as the widest digit, so the measured and drawn widths agree and changing
 * figures do not shift.
 */
#include "MorvaneFanControl/ui/kit/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::kit {

namespace {

const QString interfaceFamily = QStringLiteral("Inter");

// Qt sizes fonts in typographic points at the screen's logical resolution;
// the interface is laid out with one point per device-independent pixel.
double dotsPerInch() {
    const auto* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // A missing screen or a non-positive resolution falls back to 96, which keeps inPoints() from
    // dividing by zero.
    return dpi > 0 ? dpi : 96.0;
}

QFont inPoints(QFont font, double size, QFont::Weight weight) {
    // At 96 dpi a size of 13 becomes 13 × 72 / 96 = 9.75 pt, which Qt draws 13 pixels high; at 144
    // dpi it becomes 6.5 pt.
    font.setPointSizeF(size * 72.0 / dotsPerInch());
    font.setWeight(weight);
    return font;
}

// The CJK family whose glyph forms the language in force expects.
QString cjkFamily() {
    const std::string language = L10n::current();
    if (language == "zh") return QStringLiteral("Noto Sans CJK SC");
    if (language == "ko") return QStringLiteral("Noto Sans CJK KR");
    // Any other language, Japanese included, gets the JP forms.
    return QStringLiteral("Noto Sans CJK JP");
}

double widestDigit(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

}  // namespace

QStringList families(const QString& first) {
    QStringList list{first};
    // Inter is listed once even when it is the first family.
    if (first != interfaceFamily) list << interfaceFamily;
    list << cjkFamily();
    return list;
}

void useInterfaceFont() { QGuiApplication::setFont(systemFont(13)); }

QFont systemFont(double size, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families(interfaceFamily));
    return inPoints(font, size, weight);
}

QFont displayFont(double size, QFont::Weight weight) {
    QFont font = Theme::display(size, weight);
    font.setFamilies(families(font.family()));
    return inPoints(font, size, weight);
}

QFont monospacedFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies(families(font.family()));
    return inPoints(font, size, weight);
}

double points(const QFont& font) {
    if (font.pointSizeF() > 0) return font.pointSizeF() * dotsPerInch() / 72.0;
    // A font sized in pixels has no point size, so its pixel size is returned as it stands.
    return font.pixelSize();
}

double tabularWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double digit = widestDigit(metrics);
    double width = 0;
    QString run;
    for (const QChar c : text) {
        if (c.isDigit()) {
            // Each digit closes the run before it; for "1.5" the width is widest digit + advance
            // of "." + widest digit.
            width += metrics.horizontalAdvance(run) + digit;
            run.clear();
        } else {
            run += c;
        }
    }
    // Adds whatever non-digits trail the last digit.
    return width + metrics.horizontalAdvance(run);
}

void drawTabular(QPainter& painter, const QPointF& origin, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double digit = widestDigit(metrics);
    double x = origin.x();
    QString run;
    const auto flush = [&] {
        // An empty run draws nothing and leaves x where it is.
        if (run.isEmpty()) return;
        painter.drawText(QPointF(x, origin.y()), run);
        x += metrics.horizontalAdvance(run);
        run.clear();
    };
    for (const QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        // Each digit centred in a cell as wide as the widest digit.
        painter.drawText(QPointF(x + (digit - metrics.horizontalAdvance(c)) / 2, origin.y()), QString(c));
        x += digit;
    }
    flush();
}

}  // namespace morvane::kit
