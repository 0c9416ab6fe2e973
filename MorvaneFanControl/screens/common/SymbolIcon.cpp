/*
 * Gives a button a symbol icon whose colour tracks the theme. A follower object is parented to the
 * button, so it is deleted with it, and it filters the button's events. Before each paint it looks
 * up the colour of its palette field for that button and rebuilds the icon only when that colour
 * differs from the one last drawn.
 */
#include "MorvaneFanControl/screens/common/SymbolIcon.h"

#include <QAbstractButton>
#include <QEvent>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"

namespace morvane {
namespace {

// Watches the button's paint events; owned by the button.
class SymbolIconFollower : public QObject {
public:
    SymbolIconFollower(QAbstractButton* button, std::string symbol, Palette::Field field, double side)
        : QObject(button), button_(button), symbol_(std::move(symbol)), field_(field), side_(side) {
        button->installEventFilter(this);
        follow();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) follow();
        // Returning false lets the paint go on as usual after the check.
        return false;
    }

private:
    void follow() {
        const QColor color = kit::color(field_, button_);
        if (color == shown_) return;
        shown_ = color;
        button_->setIcon(kit::Symbols::icon(symbol_, color, side_));
    }

    QAbstractButton* button_;
    std::string symbol_;
    Palette::Field field_;
    double side_;
    // Starts as a default QColor, so the first follow in the constructor sets the icon for any
    // other colour.
    QColor shown_;
};

}  // namespace

void setSymbolIcon(QAbstractButton* button, const std::string& symbol, Palette::Field field, double side) {
    new SymbolIconFollower(button, symbol, field, side);
}

}  // namespace morvane
