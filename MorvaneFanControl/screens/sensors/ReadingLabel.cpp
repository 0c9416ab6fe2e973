#include "MorvaneFanControl/screens/sensors/ReadingLabel.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

namespace {

// Lays text out in font, breaking lines only where the text allows, each line
// at width; calls visit with each line's text until it returns false.
template <class Visit>
void layOut(const QString& text, const QFont& font, double width, Visit visit) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const bool more = line.textStart() + line.textLength() < text.size();
        if (!visit(line.textStart(), line.textLength(), more)) break;
    }
    layout.endLayout();
}

}  // namespace

QStringList readingLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    if (width <= 0 || maxLines <= 0) return lines;
    const QFontMetricsF metrics(font);
    layOut(text, font, width, [&](int start, int length, bool more) {
        // The last line takes the rest of the name, shortened when it goes on;
        // any line holding one word too wide for it ends that word with "…".
        const bool last = static_cast<int>(lines.size()) + 1 == maxLines;
        const QString shown = (last && more ? text.mid(start) : text.mid(start, length)).trimmed();
        lines.push_back(metrics.elidedText(shown, Qt::ElideRight, width));
        return !last;
    });
    return lines;
}

double widestUnbroken(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    // At no width at all every line holds one piece that may not be parted.
    layOut(text, font, 0, [&](int start, int length, bool) {
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, length).trimmed()));
        return true;
    });
    return widest;
}

ReadingLabel::ReadingLabel(const QFont& font, Color color, QWidget* parent)
    : Label({}, font, std::move(color), parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ReadingLabel::setText(const QString& text) {
    if (text == this->text()) return;
    Label::setText(text);
    updateGeometry();
    update();
}

QStringList ReadingLabel::shownLines() const { return readingLines(text(), font(), contentsRect().width(), maxLines); }

int ReadingLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const auto lines = readingLines(text(), font(), width - margins.left() - margins.right(), maxLines);
    return static_cast<int>(std::max<qsizetype>(1, lines.size())) * fontMetrics().lineSpacing() + margins.top() +
           margins.bottom();
}

QSize ReadingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width =
        static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize ReadingLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().lineSpacing()};
}

void ReadingLabel::paintEvent(QPaintEvent*) { paintLines(*this, shownLines()); }

}  // namespace morvane
