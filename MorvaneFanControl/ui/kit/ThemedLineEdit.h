#pragma once
// A line edit whose text is drawn in palette text and its placeholder in
// muted, as the theme and appearance in force give them.

#include <QLineEdit>

namespace morvane {

class ThemedLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvane
