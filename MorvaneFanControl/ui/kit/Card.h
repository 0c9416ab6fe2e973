#pragma once
// A framed panel: its content with padding on all sides, as wide as offered,
// on a rounded rectangle 14 of palette surface with an inner border in line.

#include <QWidget>

class QVBoxLayout;

namespace morvane {

class Card : public QWidget {
public:
    // content may be null; add children to contentLayout() instead.
    explicit Card(double padding, QWidget* content = nullptr, QWidget* parent = nullptr);

    // Vertical, leading-aligned, margins = padding. Screens add their rows here.
    QVBoxLayout* contentLayout() const { return layout_; }
    double padding() const { return padding_; }

    static constexpr double radius = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double padding_;
    QVBoxLayout* layout_;
};

}  // namespace morvane
