#pragma once
// A button drawn as a link: its text underlined in palette accent, as the
// theme and appearance in force give it.

#include <QPushButton>

namespace morvane {

class LinkButton : public QPushButton {
public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvane
