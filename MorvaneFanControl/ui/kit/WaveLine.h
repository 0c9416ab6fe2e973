#pragma once
// A decorative capsule of the accent gradient, height points thick, as wide as offered.

#include <QWidget>

namespace morvane {

class WaveLine : public QWidget {
public:
    explicit WaveLine(double height, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
};

}  // namespace morvane
