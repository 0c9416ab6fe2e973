#pragma once
// A small label: an optional symbol and a text in one colour, on a capsule of
// that colour at 14 % opacity.

#include <QWidget>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

class Pill : public QWidget {
public:
    Pill(const QString& text, std::optional<std::string> symbol, Color color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setSymbol(std::optional<std::string> symbol);
    void setColor(Color color);
    const QString& text() const { return text_; }
    const std::optional<std::string>& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double backgroundOpacity = 0.14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<std::string> symbol_;
    Color color_;
};

}  // namespace morvane
