#pragma once
// A plain button whose label is a row of widgets on a rounded rectangle; the
// whole rectangle takes clicks. Its fill and border are theme colours the
// owner sets (none = clear).
#include <QAbstractButton>
#include <QHBoxLayout>
#include <optional>

#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

class RowButton : public QAbstractButton {
    Q_OBJECT
public:
    RowButton(double radius, QMargins padding, int spacing, QWidget* parent = nullptr);

    // Adds a widget to the row; it draws but never takes the click.
    void add(QWidget* widget, int stretch = 0);
    void addStretch() { row_->addStretch(1); }
    void setFill(std::optional<Color> fill);
    void setBorder(std::optional<Color> border);

    QSize sizeHint() const override { return row_->sizeHint(); }
    QSize minimumSizeHint() const override { return row_->minimumSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QHBoxLayout* row_;
    std::optional<Color> fill_;
    std::optional<Color> border_;
};

}  // namespace morvane
