#pragma once
// Announces a newer version and installs it with one click; takes no space
// while there is nothing to announce. Icon, texts and button make one row;
// where the row is too narrow for the title beside the whole button (the
// compact banner in the panel, in a language with long words), the button
// moves under the texts rather than squeezing the title or cutting its label.
#include <QWidget>
#include <optional>

#include "MorvaneFanControl/screens/update/UpdateBannerContent.h"

class QHBoxLayout;

namespace morvane {

class Label;
class LineLimitedLabel;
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
    // The button sits under the texts.
    bool buttonBelow() const { return below_; }
    // Whether the title takes at most two lines beside the whole button in a
    // banner this wide.
    bool buttonFitsBeside(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeButton();

    Updater& updater_;
    bool compact_;
    std::optional<UpdateBannerContent> content_;
    bool shown_ = false;
    SymbolView* icon_;
    Label* title_;
    LineLimitedLabel* note_;
    MorvaneButton* button_;
    QHBoxLayout* row_;
    QHBoxLayout* under_;
    bool below_ = false;
};

}  // namespace morvane
