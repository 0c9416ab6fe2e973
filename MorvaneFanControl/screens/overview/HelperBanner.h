#pragma once
// The overview's card that asks the user to install, repair or update the
// privileged helper; it takes no space while the helper is fine or still
// being checked.

#include "MorvaneFanControl/ui/kit/Card.h"

namespace morvane {

class HelperClient;
class Label;
class MorvaneButton;
class SymbolView;

class HelperBanner : public morvane::Card {
public:
    enum class Kind { none, install, update };
    // install while missing, outdated or failed; update for a ready helper
    // with an older compatible version; none while ready or unknown.
    static Kind kind(bool ready, bool unknown, bool olderVersion);

    explicit HelperBanner(HelperClient& helper, QWidget* parent = nullptr);

    Kind shown() const { return shown_; }
    // Shows the helper client's state again.
    void refresh();

private:
    void install();

    HelperClient& helper_;
    Kind shown_ = Kind::none;
    SymbolView* installSymbol_;
    SymbolView* updateSymbol_;
    Label* title_;
    Label* text_;
    MorvaneButton* button_;
};

}  // namespace morvane
