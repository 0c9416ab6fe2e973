#pragma once
// A check box whose text takes the palette's text colour of the appearance in
// force at each drawing and wraps onto further lines when the row is narrower
// than the text, the box beside its first line. The style draws the box's edge
// a shade darker than the window colour, which vanishes on a dark window; the
// muted colour in its place (the box fills nothing else with it) keeps the
// edge visible in both appearances.

#include <QCheckBox>

namespace morvane {

class ThemedCheckBox : public QCheckBox {
public:
    explicit ThemedCheckBox(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As narrow as its longest word.
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;

private:
    // The height of the box's row: the box or one line of text.
    int firstLine() const;
    // Where the wrapped text lies in a box of bounds.
    QRect textArea(const QRect& bounds) const;
};

}  // namespace morvane
