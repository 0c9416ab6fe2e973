#pragma once
// A horizontal slider drawn in the theme: a thin track filled in accent up to
// a round white knob, the rest of the track in a tint of muted that shows on
// light and dark cards alike. The style still places the knob and takes the
// clicks.

#include <QSlider>

namespace morvane {

class AccentSlider : public QSlider {
public:
    explicit AccentSlider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int knob = 16;
};

}  // namespace morvane
