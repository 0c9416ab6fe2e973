#pragma once
// A wrapping label that shows at most a few lines of its text, from the
// start: when the text needs more, the last line shown ends with "…" and the
// whole text is the tooltip.

#include <QStringList>

#include "MorvaneFanControl/ui/kit/Label.h"

namespace morvane {

// The lines of text wrapped at width in font, at most maxLines of them; the
// last one ends with "…" when text goes on past it.
QStringList limitedLines(const QString& text, const QFont& font, int width, int maxLines);

// Draws the lines one below the other in the label's contents, in its font and
// colour, each on a single line.
void paintLines(Label& label, const QStringList& lines);

class LineLimitedLabel : public Label {
public:
    LineLimitedLabel(int maxLines, const QFont& font, Color color, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The lines drawn at the label's width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTooltip();

    int maxLines_;
};

}  // namespace morvane
