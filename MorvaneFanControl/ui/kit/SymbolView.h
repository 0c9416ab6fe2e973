#pragma once
// One symbol image, tinted in a theme colour, sized like text of the system
// font at fontSize points.

#include <QWidget>
#include <string>

#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

class SymbolView : public QWidget {
public:
    SymbolView(std::string name, Color color, double fontSize, QWidget* parent = nullptr);

    void setName(std::string name);
    void setColor(Color color);
    const std::string& name() const { return name_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    Color color_;
    double fontSize_;
};

}  // namespace morvane
