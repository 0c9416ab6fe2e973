/*
 * Puts the application's status into the system tray and opens the panel under it. MenuBarItem
 * draws the tray icon from MenuBarLabel's text and redraws on every textChanged; a click or
 * context request opens a PanelWindow holding a MenuBarView, or closes it when popup_ is set.
 * PanelWindow cuts its corners with a mask, keeps its outline frame above the content and closes
 * itself when it loses activation; WA_DeleteOnClose deletes it on close.
 */
#include "MorvaneFanControl/screens/panel/MenuBarItem.h"

#include <QChildEvent>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/panel/MenuBarLabel.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/OutlineFrame.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {
namespace {

// The tray draws at most this high; the image is made at twice the size for
// sharp scaling.
constexpr double iconHeight = 22;

// The panel's window: round corners cut by a mask (no translucency needed, so
// also on an X display without a compositor) under a 1-point border; closes
// when another window takes the focus.
class PanelWindow : public QWidget {
public:
    static constexpr double cornerRadius = 12;

    // SetFixedSize makes the window take its content's size hint, so adjustSize after the view is
    // added sizes it to the panel.
    PanelWindow() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
        outline_ = new OutlineFrame(cornerRadius, this);
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName("panel.window");
        outline_->setObjectName("panel.outline");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Closing only while visible keeps the window from closing again as it hides.
        if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) close();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The mask depends on the size, so it is cut again on every resize, and the outline is
        // stretched over the whole window.
        setMask(kit::roundedRegion(size(), cornerRadius));
        outline_->cover(rect());
    }
    void childEvent(QChildEvent* event) override {
        QWidget::childEvent(event);
        // The panel's content, added after the frame, stays under it.
        if (event->type() == QEvent::ChildAdded && outline_) outline_->raise();
    }

private:
    OutlineFrame* outline_ = nullptr;
};

}  // namespace

bool MenuBarItem::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

MenuBarItem::MenuBarItem(AppModel& model, std::function<void()> openMain, QObject* parent)
    : QObject(parent),
      model_(model),
      openMain_(std::move(openMain)),
      icon_(std::make_unique<QSystemTrayIcon>()),
      label_(new MenuBarLabel(model.status(), this)) {
    // Every change of the status text redraws the tray icon.
    connect(label_, &MenuBarLabel::textChanged, this, &MenuBarItem::draw);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the ordinary click and Context the context-menu request; both toggle the
        // panel.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
            if (popup_)
                closePanel();
            else
                openPanel();
        }
    });
    // The icon gets its image before show, so it never appears blank.
    draw();
    icon_->show();
}

MenuBarItem::~MenuBarItem() {
    closePanel();
    delete popup_;
}

void MenuBarItem::draw() {
    // The colour is resolved without a widget, since the tray image belongs to none.
    const QColor colour = kit::resolve(Theme::hex(Palette::Field::text), nullptr);
    QImage image = MenuBarLabel::render(MenuBarLabel::symbol(), label_->text(), iconHeight, 2, colour);
    icon_->setIcon(QIcon(QPixmap::fromImage(image)));
    // With no status text, the tooltip falls back to the application's name.
    icon_->setToolTip(label_->text().isEmpty() ? QStringLiteral("Morvane Fan Control") : label_->text());
}

void MenuBarItem::openPanel() {
    // A second open request brings the open panel forward instead of making another.
    if (popup_) {
        popup_->raise();
        popup_->activateWindow();
        return;
    }
    auto* window = new PanelWindow;
    MenuBarView::Actions actions;
    // Opening the main window closes the panel first.
    actions.openMain = [this] {
        closePanel();
        openMain_();
    };
    auto* view = new MenuBarView(model_, std::move(actions));
    window->layout()->addWidget(view);
    window->adjustSize();
    popup_ = window;

    // Under the icon, kept on the screen; at the pointer without a place.
    const QRect at = icon_->geometry();
    // Centred under the icon and 4 below it: an icon centred at x 800 with bottom 24 and a panel
    // 320 wide gives a top-left of (640, 28); a tray that reports no geometry puts the panel at
    // the pointer.
    const QPoint anchor =
        at.isValid() && !at.isEmpty() ? QPoint(at.center().x() - window->width() / 2, at.bottom() + 4) : QCursor::pos();
    QRect frame(anchor, window->size());
    if (QScreen* screen =
            QGuiApplication::screenAt(anchor) ? QGuiApplication::screenAt(anchor) : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // A panel running past the bottom moves to end 4 above the icon, or onto the bottom edge
        // when placed at the pointer; the right, left and top clamps follow, so the top edge wins
        // last.
        if (frame.bottom() > area.bottom())
            frame.moveBottom(at.isValid() && !at.isEmpty() ? at.top() - 4 : area.bottom());
        if (frame.right() > area.right()) frame.moveRight(area.right());
        if (frame.left() < area.left()) frame.moveLeft(area.left());
        if (frame.top() < area.top()) frame.moveTop(area.top());
    }
    window->move(frame.topLeft());
    window->show();
    // Activating the window makes a later loss of activation close it through changeEvent.
    window->activateWindow();
}

void MenuBarItem::closePanel() {
    if (popup_) popup_->close();
}

}  // namespace morvane
