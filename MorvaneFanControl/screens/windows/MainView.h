#pragma once
// The main window's content: the sidebar, a rule, the selected section's
// screen, and the window's two sheets (problem report, onboarding).
#include <QWidget>

#include "MorvaneFanControl/screens/windows/AppSection.h"

namespace morvane {

class AppModel;
class SheetOverlay;
class Sidebar;

class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(AppModel& model, AppSection section, QWidget* parent = nullptr);

    AppSection section() const { return section_; }
    void setSection(AppSection section);
    QWidget* screen() const { return screen_; }
    Sidebar* sidebar() const { return sidebar_; }
    SheetOverlay* reportSheet() const { return report_; }
    SheetOverlay* onboardingSheet() const { return onboarding_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showScreen();
    void showSheets();

    AppModel& model_;
    AppSection section_;
    Sidebar* sidebar_;
    QWidget* screenArea_;
    QWidget* screen_ = nullptr;
    SheetOverlay* report_;
    SheetOverlay* onboarding_;
};

}  // namespace morvane
