#pragma once
// A sheet inside the main window: a dimmed layer over the whole window and a
// centred card holding the sheet's content. A dismissable sheet closes on
// Escape and on a click outside the card; the other kind stays until its owner
// hides it. A card taller than the window scrolls, so that all of it (the
// onboarding sheet's buttons too) stays reachable in a small window. The
// card has round corners and a 1-point border in the palette's line colour,
// which the dimming alone does not show on a dark window.
#include <QWidget>

class QScrollArea;

namespace morvane {

class OutlineFrame;

class SheetOverlay : public QWidget {
    Q_OBJECT
public:
    SheetOverlay(bool dismissable, QWidget* parent);

    // Shows content in the card, replacing (and deleting) what was there, and
    // raises the layer over its siblings.
    void present(QWidget* content);
    // Hides the layer and deletes the content.
    void dismiss();
    QWidget* content() const { return content_; }
    bool dismissable() const { return dismissable_; }
    // The card: the content in a frame that scrolls when the window is too low.
    QScrollArea* card() const { return card_; }
    // The card's border, laid over the card wherever it goes.
    OutlineFrame* frame() const { return frame_; }

    // Room kept free above and below the card.
    static constexpr int margin = 12;
    static constexpr double cornerRadius = 12;

signals:
    // The user asked to close a dismissable sheet (the owner decides).
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Backtab go round the sheet's own controls: the window behind it is out of reach.
    bool focusNextPrevChild(bool next) override;

private:
    void place();

    bool dismissable_;
    QScrollArea* card_;
    OutlineFrame* frame_;
    QWidget* content_ = nullptr;
};

}  // namespace morvane
