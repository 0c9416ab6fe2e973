#pragma once
// The settings card of the privileged helper: its state, what it reports
// about itself as pills, its last error and an older version, and the buttons
// that install or remove it.

#include <optional>
#include <vector>

#include "MorvaneFanControl/screens/settings/SettingsContent.h"
#include "MorvaneFanControl/ui/kit/Card.h"

class QHBoxLayout;

namespace morvane {

class HelperClient;
class Label;
class MorvaneButton;
class SectionTitle;

class HelperCard : public Card {
public:
    explicit HelperCard(HelperClient& helper, QWidget* parent = nullptr);

    // Shows the helper client's state again.
    void refresh();
    // Gives the fans back to macOS, then removes the helper.
    void uninstall();

private:
    HelperClient& helper_;
    SectionTitle* title_;
    QWidget* pills_;
    QHBoxLayout* pillRow_;
    // The pills shown, so that an announcement that changes none builds none.
    std::optional<std::vector<settingspage::PillSpec>> shownPills_;
    Label* error_;
    Label* update_;
    MorvaneButton* install_;
    MorvaneButton* uninstall_;
};

}  // namespace morvane
