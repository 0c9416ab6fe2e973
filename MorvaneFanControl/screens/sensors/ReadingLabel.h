#pragma once
// The name of one sensor reading on its tile: at most two lines, broken only
// where a line may break (between words; between characters in Chinese and
// Japanese), never inside a word. A word wider than its line ends with "…"
// instead, and so does the second line when the name goes on past it; the
// tile's tooltip tells the name whole.

#include <QStringList>

#include "MorvaneFanControl/ui/kit/Label.h"

namespace morvane {

// The lines of text in font at width, at most maxLines of them.
QStringList readingLines(const QString& text, const QFont& font, int width, int maxLines);

// The advance of the widest piece of text in font that no line break parts.
double widestUnbroken(const QString& text, const QFont& font);

class ReadingLabel : public Label {
public:
    static constexpr int maxLines = 2;

    ReadingLabel(const QFont& font, Color color, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The lines drawn at the label's width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvane
