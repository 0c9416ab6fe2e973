#pragma once
// A settings row: a title (and an optional wrapping detail) at the leading
// edge and a switch tinted palette accent at the trailing edge.

#include <QAbstractButton>
#include <QWidget>
#include <optional>

#include "MorvaneFanControl/ui/kit/Binding.h"

namespace morvane {

class Label;

// The switch itself: a capsule track with a round knob.
class Switch : public QAbstractButton {
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SwitchRow : public QWidget {
public:
    SwitchRow(const QString& title, std::optional<QString> detail, Binding<bool> isOn, QWidget* parent = nullptr);

    // Shows the bound value again after the owner changed it.
    void refresh();
    Switch* control() const { return switch_; }

private:
    Binding<bool> isOn_;
    Switch* switch_;
};

}  // namespace morvane
