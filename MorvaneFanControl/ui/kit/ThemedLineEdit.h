#pragma once
// A line edit whose text is drawn in palette text and its placeholder in
// muted, as the theme and appearance in force give them. Boxed, it has no
// platform frame: a rounded tile-coloured box with a 1-point line border,
// like the other text areas of the theme.

#include <QLineEdit>

namespace morvane {

class ThemedLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    void setBoxed(bool boxed);
    bool boxed() const { return boxed_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool boxed_ = false;
};

}  // namespace morvane
