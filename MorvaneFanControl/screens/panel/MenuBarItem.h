#pragma once
// The menu-bar item as a tray icon: the label's drawing is its image (the
// status text also its tooltip), drawn anew only when the text changes;
// activating it opens the panel as a frameless popup at the icon, or at the
// pointer when the tray host tells no place. The popup closes when it loses
// focus or on a click outside.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace morvane {

class AppModel;
class MenuBarLabel;
class MenuBarView;

class MenuBarItem : public QObject {
    Q_OBJECT
public:
    MenuBarItem(AppModel& model, std::function<void()> openMain, QObject* parent = nullptr);
    ~MenuBarItem() override;

    // Whether the desktop has a tray host to show the item in.
    static bool available();

    QSystemTrayIcon* icon() const { return icon_.get(); }
    // Opens the panel (at the icon when the host tells where it is).
    void openPanel();
    void closePanel();
    // The panel's window while it is open.
    QWidget* panel() const { return popup_; }

private:
    void draw();

    AppModel& model_;
    std::function<void()> openMain_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    MenuBarLabel* label_;
    QPointer<QWidget> popup_;
};

}  // namespace morvane
