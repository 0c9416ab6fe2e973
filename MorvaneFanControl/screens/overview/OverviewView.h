#pragma once
// The main window's first section: the profile in force and why, what the
// fans are told, the hottest temperature, an SMC failure, the helper banner,
// an available update, the profile chips, every fan, the temperature tiles
// and the history. It redraws when the model announces a change and changes
// nothing but through AppModel::choose and the helper banner.

#include <QWidget>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/common/Page.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/readings/SensorGroup.h"

class QHBoxLayout;
class QLabel;

namespace morvane {

class AppModel;
class Card;
class HelperBanner;
class HelperClient;
class HistoryChart;
class Label;
class Pill;
class SectionTitle;
class SideScroll;
class TemperatureTile;

class OverviewView : public Page {
public:
    // The groups the main window shows as tiles.
    static std::vector<SensorGroup> standardTiles();

    // updateBanner: the full-size update banner, shown below the helper banner; may be null.
    OverviewView(AppModel& model, HelperClient& helper, QWidget* updateBanner, std::vector<SensorGroup> tiles,
                 QWidget* parent = nullptr);

    // Shows the model's state again; called on every announcement.
    void refresh();

private:
    // The parts of the page, top to bottom; each adds itself to the column.
    void buildHeader();
    void buildWarningCard(Card* card, QLabel* text);
    void buildChipRow();
    void buildFanCard();
    void buildTileGrid();
    void buildHistoryCard();

    void refreshChips();
    void refreshFans();

    AppModel& model_;
    std::vector<SensorGroup> tiles_;

    Label* profileName_;
    Label* command_;
    Pill* reason_;
    Label* hottest_;
    Label* hottestCaption_;
    Card* smcCard_;
    QLabel* smcText_;
    Card* unsavedCard_;
    QLabel* unsavedText_;
    HelperBanner* banner_;
    SideScroll* chipScroll_ = nullptr;
    QWidget* chips_;
    QHBoxLayout* chipRow_;
    std::vector<Profile> chipProfiles_;
    std::string chosen_;
    std::string chipLanguage_;
    SectionTitle* fansTitle_;
    QWidget* fanRows_;
    QHBoxLayout* fanRow_;
    std::vector<std::int64_t> fanIndexes_;
    std::vector<TemperatureTile*> tileViews_;
    SectionTitle* historyTitle_;
    HistoryChart* history_;
};

}  // namespace morvane
