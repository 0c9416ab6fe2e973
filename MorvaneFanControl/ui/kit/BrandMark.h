#pragma once
// The logotype: an accent-gradient "~" beside the brand word above "Fan Control".

#include <QWidget>

namespace morvane {

class BrandMark : public QWidget {
public:
    explicit BrandMark(double size, QWidget* parent = nullptr);

    struct Sizes {
        double tilde;  // font size of "~"
        double brand;  // font size of the brand word
        double title;  // font size of "Fan Control"
        double lift;   // how far "~" is moved up
        bool operator==(const Sizes&) const = default;
    };
    static Sizes sizes(double size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};

}  // namespace morvane
