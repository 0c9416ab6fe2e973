#pragma once
// The panel's fan rows: symbol, name, speed bar and speed, one per fan.
#include <QWidget>
#include <vector>

#include "MorvaneFanControl/screens/panel/MenuBarContent.h"

class QVBoxLayout;

namespace morvane {

class Label;

// A capsule track with the accent-gradient fill for one fan's share of its range.
class SpeedBar : public QWidget {
public:
    static constexpr int height = 5;
    explicit SpeedBar(QWidget* parent = nullptr);
    void set(double percent, bool turning);
    // The fill's width in the current track; 0 while the fan stands.
    double fillWidth() const;
    bool turning() const { return turning_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double percent_ = 0;
    bool turning_ = false;
};

class FanRowList : public QWidget {
    Q_OBJECT
public:
    explicit FanRowList(QWidget* parent = nullptr);
    // Builds rows anew when the fans differ in number or identity, else
    // updates the rows in place; nothing when nothing changed.
    void show(const std::vector<MenuBarContent::FanRow>& rows);

    struct Row {
        Label* name;
        SpeedBar* bar;
        Label* speed;
    };
    const std::vector<Row>& rows() const { return widgets_; }

private:
    QVBoxLayout* column_;
    std::vector<MenuBarContent::FanRow> shown_;
    std::vector<Row> widgets_;
    std::vector<QWidget*> lines_;
};

}  // namespace morvane
