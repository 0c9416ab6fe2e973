#pragma once
// Announces a newer version and installs it with one click; takes no space
// while there is nothing to announce.
#include <QWidget>
#include <optional>

#include "MorvaneFanControl/screens/update/UpdateBannerContent.h"

namespace morvane {

class Label;
class MorvaneButton;
class SymbolView;
class Updater;

class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    UpdateBanner(Updater& updater, bool compact, QWidget* parent = nullptr);

    const std::optional<UpdateBannerContent>& content() const { return content_; }
    // Shows content (none hides the banner); the updater's changes call it.
    void display(std::optional<UpdateBannerContent> content);
    MorvaneButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    Updater& updater_;
    bool compact_;
    std::optional<UpdateBannerContent> content_;
    bool shown_ = false;
    SymbolView* icon_;
    Label* title_;
    Label* note_;
    MorvaneButton* button_;
};

}  // namespace morvane
