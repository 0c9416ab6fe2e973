/*
 * Adds a keyboard focus ring to any widget. giveFocusRing() makes a hidden Ring child named
 * ringName and a Watcher event filter parented to the control, and skips a control that already
 * has such a child. The Watcher records on the Ring whether the focus came from the keyboard or
 * from a click. On focus, enable, size and key events it calls follow(), which shows the ring over
 * the whole control only while the control has keyboard focus and is enabled. It also turns Return
 * and Enter on a push button into a click or its menu.
 */
#include "MorvaneFanControl/ui/kit/FocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane::kit {
namespace {

// The name lets giveFocusRing() and showsFocusRing() find the ring among the control's direct
// children.
const char* const ringName = "morvane-focus-ring";

// The ring: a child laid over the whole control, on top of its other
// children, that takes no click and no focus.
class Ring : public QWidget {
public:
    Ring(QWidget* control, double radius) : QWidget(control), radius_(radius) {
        setObjectName(QString::fromLatin1(ringName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt does not fill the ring's background, so only the two painted lines cover the control.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // Shows or hides the ring as the control's focus and its origin say.
    void follow() {
        auto* control = parentWidget();
        const bool shown = keyboard_ && control->hasFocus() && control->isEnabled();
        if (shown) {
            setGeometry(control->rect());
            // Raised on each show so children added after the ring do not cover it.
            raise();
        }
        setVisible(shown);
    }

    void setKeyboard(bool keyboard) { keyboard_ = keyboard; }
    bool keyboard() const { return keyboard_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const double half = focusRingWidth / 2;
        // The window's colour just inside the ring, then the ring on the edge.
        const QRectF inner = box.adjusted(focusRingWidth + focusRingGap / 2, focusRingWidth + focusRingGap / 2,
                                          -focusRingWidth - focusRingGap / 2, -focusRingWidth - focusRingGap / 2);
        painter.setPen(QPen(color(Palette::Field::background, this), focusRingGap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedRect(inner, radius_ - focusRingWidth - focusRingGap / 2));
        painter.setPen(QPen(color(Palette::Field::accent, this), focusRingWidth));
        painter.drawPath(roundedRect(box.adjusted(half, half, -half, -half), radius_ - half));
    }

private:
    double radius_;
    bool keyboard_ = false;
};

// Watches one control's focus, size and keys for its ring.
class Watcher : public QObject {
public:
    // Parented to the control, so it goes when the control does.
    Watcher(QWidget* control, Ring* ring) : QObject(control), ring_(ring) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::FocusIn: {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason) {
                    ring_->setKeyboard(true);
                } else if (reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason) {
                    // A window's or a pop-up's return gives back the focus as it was.
                    ring_->setKeyboard(false);
                }
                ring_->follow();
                break;
            }
            case QEvent::FocusOut:
            case QEvent::EnabledChange:
            case QEvent::Resize: ring_->follow(); break;
            case QEvent::MouseButtonPress:
                ring_->setKeyboard(false);
                ring_->follow();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Tab and Backtab move the focus away, and the widget they reach marks itself on
                // focus-in, so only other keys mark this one.
                if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
                    ring_->setKeyboard(true);
                    ring_->follow();
                }
                auto* button = qobject_cast<QPushButton*>(control);
                const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
                // The keypad modifier is ignored so keypad Enter counts; auto-repeat is ignored so
                // a held key presses once.
                if (button && press && !key->isAutoRepeat() &&
                    (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button->isEnabled()) {
                    if (button->menu()) {
                        button->showMenu();
                    } else {
                        button->click();
                    }
                    // Consumed, so the control does not also handle the key.
                    return true;
                }
                break;
            }
            default: break;
        }
        // Every other event goes on to the control unchanged.
        return false;
    }

private:
    QPointer<Ring> ring_;
};

}  // namespace

void giveFocusRing(QWidget* control, double radius) {
    // A second call does nothing, so each control keeps one ring, one watcher and its first
    // radius.
    if (control->findChild<Ring*>(QString::fromLatin1(ringName), Qt::FindDirectChildrenOnly)) return;
    // NoFocus or ClickFocus becomes StrongFocus; a policy that already includes Tab is kept.
    if (!(control->focusPolicy() & Qt::TabFocus)) control->setFocusPolicy(Qt::StrongFocus);
    auto* ring = new Ring(control, radius);
    control->installEventFilter(new Watcher(control, ring));
}

bool showsFocusRing(const QWidget* control) {
    const auto* ring = control->findChild<Ring*>(QString::fromLatin1(ringName), Qt::FindDirectChildrenOnly);
    return ring && ring->isVisible();
}

}  // namespace morvane::kit
