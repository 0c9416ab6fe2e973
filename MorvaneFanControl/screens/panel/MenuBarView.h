#pragma once
// The menu-bar panel: control state, the three driving temperatures, every
// fan's speed and the profile list, the update banner, the helper's install
// button and the footer (open, report, quit). It keeps no state of its own.
#include <QWidget>
#include <functional>
#include <string>

namespace morvane {

class AppModel;
class FanRowList;
class Label;
class LineLimitedLabel;
class MorvaneButton;
class PanelTiles;
class ProfileRowList;
class RowButton;
class UpdateBanner;

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    struct Actions {
        // Shows the main window.
        std::function<void()> openMain = [] {};
        // Asks the application to terminate through its normal path.
        std::function<void()> quit;
    };

    MenuBarView(AppModel& model, Actions actions, QWidget* parent = nullptr);

    Label* controlText() const { return control_; }
    PanelTiles* tiles() const { return tiles_; }
    FanRowList* fans() const { return fans_; }
    ProfileRowList* profiles() const { return profiles_; }
    UpdateBanner* banner() const { return banner_; }
    MorvaneButton* installButton() const { return install_; }
    RowButton* openButton() const { return open_; }
    RowButton* reportButton() const { return report_; }
    RowButton* quitButton() const { return quit_; }

    // Everything shown again from the model and the helper client.
    void refresh();

    // As tall as the rows need at the panel's width, which a wider row (one
    // that shortens its text) never changes.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static RowButton* footerButton(QWidget* label);
    void retranslate();

    AppModel& model_;
    Actions actions_;
    Label* control_;
    PanelTiles* tiles_;
    FanRowList* fans_;
    ProfileRowList* profiles_;
    UpdateBanner* banner_;
    MorvaneButton* install_;
    RowButton* open_;
    RowButton* report_;
    RowButton* quit_;
    Label* openLabel_ = nullptr;
    LineLimitedLabel* reportLabel_ = nullptr;
    Label* quitLabel_ = nullptr;
};

}  // namespace morvane
