/*
 * limitedLines wraps text into at most a given number of lines. LineLimitedLabel calls it at its
 * contents width to paint through paintLines, at a candidate width in heightForWidth, and after
 * each text change or resize to set the tooltip to the whole text when the last line was cut.
 */
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

QStringList limitedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    // A width or line limit of zero or below yields no lines.
    if (width <= 0 || maxLines <= 0) return lines;
    const QFontMetricsF metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before textLength is read, since it decides where the line
            // breaks.
            line.setLineWidth(width);
            const QString shown = paragraph.mid(line.textStart(), line.textLength());
            const bool more = line.textStart() + line.textLength() < paragraph.size() || p + 1 < paragraphs.size();
            // For example, with maxLines 2 and the text "a\nb\nc", "a" is taken whole, then "b" is
            // the second line with a paragraph still to come, so it becomes "b …".
            if (static_cast<int>(lines.size()) + 1 == maxLines && more) {
                // The rest of the text is cut: the last line says so.
                const QString rest = paragraph.mid(line.textStart()).trimmed() + QStringLiteral(" …");
                // The appended " …" makes the line end in the ellipsis even when the rest fits;
                // otherwise elidedText cuts it to width and ends it in one.
                lines.push_back(metrics.elidedText(rest, Qt::ElideRight, width));
                layout.endLayout();
                return lines;
            }
            lines.push_back(shown.trimmed());
        }
        layout.endLayout();
    }
    return lines;
}

LineLimitedLabel::LineLimitedLabel(int maxLines, const QFont& font, Color color, QWidget* parent)
    : Label({}, font, std::move(color), parent), maxLines_(std::max(1, maxLines)) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text) {
    if (text == this->text()) return;
    Label::setText(text);
    showTooltip();
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::shownLines() const {
    return limitedLines(text(), font(), contentsRect().width(), maxLines_);
}

int LineLimitedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const auto lines = limitedLines(text(), font(), width - margins.left() - margins.right(), maxLines_);
    // Even an empty text gets one line's height, plus the vertical margins.
    return static_cast<int>(std::max<qsizetype>(1, lines.size())) * fontMetrics().lineSpacing() + margins.top() +
           margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const {
    const QSize wanted = Label::sizeHint();
    // The height is capped at maxLines_ lines, while the width is Label's own hint.
    return {wanted.width(), std::min(wanted.height(), maxLines_ * fontMetrics().lineSpacing())};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().lineSpacing()};
}

void paintLines(Label& label, const QStringList& lines) {
    QPainter painter(&label);
    painter.setPen(kit::resolve(label.color(), &label));
    painter.setFont(label.font());
    const QRect area = label.contentsRect();
    const int spacing = label.fontMetrics().lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(area.left(), area.top() + static_cast<int>(i) * spacing, area.width(), spacing),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
}

void LineLimitedLabel::paintEvent(QPaintEvent*) { paintLines(*this, shownLines()); }

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    Label::resizeEvent(event);
    showTooltip();
}

void LineLimitedLabel::showTooltip() {
    const QStringList lines = shownLines();
    // A cut is recognised by the trailing "…" that limitedLines adds; with no lines there is no
    // tooltip.
    const bool cut = !lines.isEmpty() && lines.back().endsWith(QStringLiteral("…"));
    setToolTip(cut ? text() : QString());
}

}  // namespace morvane
