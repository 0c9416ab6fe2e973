/*
 * Builds the overview page as one column of widgets created once in the constructor, then fills
 * them from the AppModel in refresh. Refresh runs on every change of the model or the helper
 * client and pushes each value into the existing widgets. The chip row and the fan rows are
 * rebuilt only when their profiles, language or fan indexes change, and otherwise updated in
 * place. Cached copies of the last shown profiles, chosen ID, language and fan indexes decide
 * which path is taken. Choosing a chip calls AppModel::choose.
 */
#include "MorvaneFanControl/screens/overview/OverviewView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/SideScroll.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/overview/HelperBanner.h"
#include "MorvaneFanControl/screens/overview/OverviewContent.h"
#include "MorvaneFanControl/screens/profiles/ProfileList.h"
#include "MorvaneFanControl/ui/charts/HistoryChart.h"
#include "MorvaneFanControl/ui/charts/ShownHistory.h"
#include "MorvaneFanControl/ui/kit/Card.h"
#include "MorvaneFanControl/ui/kit/EdgeFade.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/FanRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/ProfileChip.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/TabularLabel.h"
#include "MorvaneFanControl/ui/kit/TemperatureTile.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

// Removes and deletes every item of a layout.
void clear(QLayout* layout) {
    // takeAt(0) returns null once the layout is empty, which ends the loop; a stretch item has no
    // widget, so its delete is applied to a null pointer and does nothing.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// One fan: its ring and the texts beside it.
class FanRowView : public QWidget {
public:
    // All child widgets start empty; their texts and the pill come from show, which refreshFans
    // calls right after building each row.
    explicit FanRowView(const FanState& fan, QWidget* parent = nullptr)
        : QWidget(parent),
          ring_(new FanRing(fan, 92)),
          name_(new Label({}, kit::displayFont(16, QFont::DemiBold), Theme::hex(Palette::Field::text))),
          speed_(new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::muted))),
          range_(new TabularLabel({}, kit::systemFont(11), Theme::hex(Palette::Field::muted))),
          pill_(new Pill({}, std::nullopt, Theme::hex(Palette::Field::accent2))) {
        // The object name carries the fan's index, so each row has its own name.
        setObjectName(QString("overview.fan.%1").arg(fan.index));
        name_->setObjectName("overview.fan.name");
        speed_->setObjectName("overview.fan.speed");
        range_->setObjectName("overview.fan.range");
        pill_->setObjectName("overview.fan.pill");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        texts->addWidget(name_);
        texts->addWidget(speed_);
        texts->addWidget(range_);
        texts->addWidget(pill_, 0, Qt::AlignLeft);
        row->addLayout(texts);
    }

    void show(const FanState& fan, std::int64_t count) {
        // The ring is set only when the state differs, so an unchanged fan does not reset it on
        // every refresh.
        if (!(ring_->fan() == fan)) ring_->setFan(fan);
        texts::tooltip(ring_, FanRing::tooltip(fan));
        const overview::FanRowText text = overview::fanRow(fan, count);
        texts::set(name_, text.name);
        texts::set(speed_, text.speed);
        texts::set(range_, text.range);
        // The pill tells who holds the fan: the brand word with the slider symbol while this
        // application drives it, else the platform word with the platform logo in the tide colour.
        if (text.manual) {
            pill_->setText(overview::brandWord);
            pill_->setSymbol("slider.horizontal.3");
            pill_->setColor(Theme::hex(Palette::Field::accent2));
        } else {
            pill_->setText(overview::systemWord);
            pill_->setSymbol("apple.logo");
            pill_->setColor(Theme::tideText());
        }
    }

private:
    FanRing* ring_;
    Label* name_;
    Label* speed_;
    Label* range_;
    Pill* pill_;
};

}  // namespace

// Five groups, exactly one row of the five-column tile grid.
std::vector<SensorGroup> OverviewView::standardTiles() {
    return {SensorGroup::cpu, SensorGroup::gpu, SensorGroup::soc, SensorGroup::ssd, SensorGroup::battery};
}

// The widgets are made in the initializer list and placed by the build steps in the body; chipRow_
// and fanRow_ need chips_ and fanRows_ to exist first, which their declaration order in the class
// gives.
OverviewView::OverviewView(AppModel& model, HelperClient& helper, QWidget* updateBanner, std::vector<SensorGroup> tiles,
                           QWidget* parent)
    : Page(16, 22, parent),
      model_(model),
      tiles_(std::move(tiles)),
      // A long name ends in "…" (whole in its tooltip); the hottest reading keeps its place.
      profileName_(new ElidedLabel({}, kit::displayFont(26, QFont::Bold), Theme::hex(Palette::Field::text))),
      command_(new Label({}, kit::systemFont(13), Theme::hex(Palette::Field::muted))),
      reason_(new Pill({}, "wand.and.stars", Theme::hex(Palette::Field::accent2))),
      hottest_(new TabularLabel({}, kit::displayFont(30, QFont::Bold), Theme::heat(std::nullopt))),
      hottestCaption_(new Label({}, kit::systemFont(11), Theme::hex(Palette::Field::muted))),
      smcCard_(new Card(16)),
      smcText_(new Label({}, kit::systemFont(13), Theme::hex(Palette::Field::accent2))),
      unsavedCard_(new Card(16)),
      unsavedText_(new Label({}, kit::systemFont(13), Theme::hex(Palette::Field::accent2))),
      banner_(new HelperBanner(helper)),
      chips_(new QWidget),
      chipRow_(new QHBoxLayout(chips_)),
      fansTitle_(new SectionTitle({})),
      fanRows_(new QWidget),
      fanRow_(new QHBoxLayout(fanRows_)),
      historyTitle_(new SectionTitle({})),
      history_(new HistoryChart({})) {
    setObjectName("overview");
    profileName_->setObjectName("overview.profileName");
    command_->setObjectName("overview.command");
    reason_->setObjectName("overview.reason");
    hottest_->setObjectName("overview.hottest");
    hottestCaption_->setObjectName("overview.hottestCaption");
    smcCard_->setObjectName("overview.smcError");
    smcText_->setObjectName("overview.smcError.text");
    unsavedCard_->setObjectName("overview.settingsUnsaved");
    unsavedText_->setObjectName("overview.settingsUnsaved.text");
    chips_->setObjectName("overview.chips");
    fansTitle_->setObjectName("overview.fansTitle");
    fanRows_->setObjectName("overview.fans");
    historyTitle_->setObjectName("overview.historyTitle");
    history_->setObjectName("overview.history");

    // 1. Header.
    buildHeader();
    // 2. SMC failure.
    buildWarningCard(smcCard_, smcText_);
    // Settings that cannot be saved, and where.
    buildWarningCard(unsavedCard_, unsavedText_);
    // 3. and 4. The helper and the update banner.
    column()->addWidget(banner_);
    // A null updateBanner leaves that slot out of the column.
    if (updateBanner) column()->addWidget(updateBanner);

    // 5. Profile chips, scrolling sideways without indicators.
    buildChipRow();
    // 6. Fans.
    buildFanCard();
    // 7. Temperature tiles: five flexible columns.
    buildTileGrid();
    // 8. History.
    buildHistoryCard();
    // The stretch after the last card keeps spare height at the bottom instead of spreading it
    // between the parts.
    column()->addStretch();

    // Both connections redraw the whole page; the call at the end fills every widget before the
    // first announcement arrives.
    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    // Who has the fans follows the helper too.
    connect(&helper, &HelperClient::changed, this, [this] { refresh(); });
    refresh();
}

// The profile's name, what the fans are told and why; the hottest reading on the right.
void OverviewView::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(profileName_);
    auto* commandRow = new QHBoxLayout;
    commandRow->setSpacing(8);
    commandRow->addWidget(command_, 0, Qt::AlignVCenter);
    commandRow->addWidget(reason_, 0, Qt::AlignVCenter);
    commandRow->addStretch();
    names->addLayout(commandRow);
    // The names column takes stretch factor 1, so the hottest reading keeps its width at the right
    // and the profile name is what gives way.
    header->addLayout(names, 1);
    auto* hottest = new QVBoxLayout;
    hottest->setSpacing(2);
    hottest->addWidget(hottest_, 0, Qt::AlignRight);
    hottest->addWidget(hottestCaption_, 0, Qt::AlignRight);
    header->addLayout(hottest);
    column()->addLayout(header);
}

// A warning's card: the triangle and its text, wrapped.
void OverviewView::buildWarningCard(Card* card, QLabel* text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new SymbolView("exclamationmark.triangle", Theme::hex(Palette::Field::accent2), 13), 0,
                   Qt::AlignVCenter);
    // Wrapping lets a long message grow the card in height rather than widen the page.
    text->setWordWrap(true);
    row->addWidget(text, 1);
    card->contentLayout()->addLayout(row);
    column()->addWidget(card);
}

// The profile chips in a sideways scroll, the last one shown fading out.
void OverviewView::buildChipRow() {
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    // chipScroll_ stays null until this point; refreshChips uses it, and the constructor's first
    // refresh runs only after every build step.
    auto* chipScroll = chipScroll_ = new SideScroll;  // a vertical wheel turns it too
    chipScroll->setObjectName("overview.chipScroll");
    // As tall as the chips: the page's spare height goes below its column.
    chipScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setWidget(chips_);
    chipScroll->viewport()->setAutoFillBackground(false);
    chips_->setAutoFillBackground(false);  // after setWidget, which turns it on
    column()->addWidget(chipScroll);
    // Chips beyond the right edge: the last one shown fades out.
    (new EdgeFade(chipScroll))->setObjectName("overview.chipFade");
}

// Every fan's row, under its title.
void OverviewView::buildFanCard() {
    auto* fans = new Card(16);
    fans->contentLayout()->setSpacing(14);
    fans->contentLayout()->addWidget(fansTitle_);
    fanRow_->setContentsMargins(0, 0, 0, 0);
    fanRow_->setSpacing(28);
    fans->contentLayout()->addWidget(fanRows_);
    column()->addWidget(fans);
}

// One tile per sensor group, five flexible columns to a row.
void OverviewView::buildTileGrid() {
    auto* tileGrid = new QGridLayout;
    tileGrid->setHorizontalSpacing(12);
    tileGrid->setVerticalSpacing(12);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // Each tile starts without a value; refresh fills it from the snapshot by the tile's
        // group.
        auto* tile = new TemperatureTile(tiles_[i], std::nullopt);
        tile->setObjectName(QString("overview.tile.") +
                            QString::fromUtf8(tiles_[i].id().data(), tiles_[i].id().size()));
        // A minimum of 10 lets the stretched columns shrink well below the tiles' preferred width.
        tile->setMinimumWidth(10);
        tileViews_.push_back(tile);
        // Row and column come from the index: the sixth group, index 5, goes to row 1, column 0.
        tileGrid->addWidget(tile, static_cast<int>(i / 5), static_cast<int>(i % 5));
    }
    // All five columns stretch alike even with fewer than five tiles, so a short list keeps the
    // same tile widths.
    for (int c = 0; c < 5; ++c) tileGrid->setColumnStretch(c, 1);
    column()->addLayout(tileGrid);
}

// The temperature history, under its title.
void OverviewView::buildHistoryCard() {
    auto* history = new Card(16);
    history->contentLayout()->setSpacing(12);
    history->contentLayout()->addWidget(historyTitle_);
    history->contentLayout()->addWidget(history_);
    column()->addWidget(history);
}

void OverviewView::refresh() {
    const Profile active = model_.profile(model_.activeProfileID());
    texts::set(profileName_, active.displayName());
    const auto& helper = model_.helper();
    // readable is false whenever smcError holds a value, so an SMC failure shows "control.unread"
    // before anything else.
    texts::set(command_,
               overview::commandText(model_.command(),
                                     {.readable = !model_.smcError(),
                                      // A preview shows its sample as driven.
                                      .helperReady = model_.preview() || helper.state().isReady(),
                                      .fuseUntil = helper.status() ? helper.status()->fuseUntil : std::nullopt,
                                      .now = model_.now()}));
    const std::optional<std::string> reason = model_.reasonText();
    reason_->setVisible(reason.has_value());
    // The text is compared first so an unchanged reason does not set the pill again.
    if (reason && reason_->text() != texts::q(*reason)) reason_->setText(texts::q(*reason));

    const std::optional<double> hottest = model_.snapshot().value(SensorGroup::hottest);
    texts::set(hottest_, Format::celsius(hottest));
    // The colour follows the same optional value, so a missing reading gets Theme::heat's colour
    // for no value, as at construction.
    hottest_->setColor(Theme::heat(hottest));
    texts::set(hottestCaption_, L10n::text("overview.hottest"));

    // Each warning card shows only while its optional holds a value, and its text is set only
    // then, so a hidden card keeps its last text.
    smcCard_->setVisible(model_.smcError().has_value());
    if (model_.smcError()) texts::set(smcText_, *model_.smcError());
    unsavedCard_->setVisible(model_.settingsUnsaved().has_value());
    if (model_.settingsUnsaved()) {
        texts::set(unsavedText_, L10n::text("settings.cannotSave", {{"folder", *model_.settingsUnsaved()}}));
    }

    refreshChips();
    refreshFans();

    // A tile gets a new value only when it differs from the one it holds.
    for (TemperatureTile* tile : tileViews_) {
        const std::optional<double> value = model_.snapshot().value(tile->group());
        if (tile->value() != value) tile->setValue(value);
    }

    // Titles are set on every refresh, so a change of language shows without rebuilding.
    historyTitle_->setText(texts::q(L10n::text("overview.history")));
    history_->setPoints(ShownHistory::of(model_.history()));
}

void OverviewView::refreshChips() {
    std::vector<Profile> profiles = allProfiles(model_.settings());
    const std::string& chosen = model_.settings().chosenProfileID;
    const std::string language = L10n::current();
    // Nothing to do when profiles, chosen ID and language all match the last shown ones.
    if (profiles == chipProfiles_ && chosen == chosen_ && language == chipLanguage_) return;
    // A change of profiles or language rebuilds every chip; a new chosen ID alone keeps the chips,
    // and the loop below only moves the selection with setSelected.
    const bool rebuild = profiles != chipProfiles_ || language != chipLanguage_;
    chipProfiles_ = std::move(profiles);
    chosen_ = chosen;
    chipLanguage_ = language;
    if (rebuild) {
        clear(chipRow_);
        for (const Profile& profile : chipProfiles_) {
            const std::string id = profile.id;
            // The ID is copied into the callback, since profile refers into chipProfiles_, which a
            // later rebuild replaces.
            auto* chip = new ProfileChip(profile, id == chosen_, [this, id] { model_.choose(id); });
            chip->setObjectName(texts::q("overview.chip." + id));
            chipRow_->addWidget(chip);
        }
        chipRow_->addStretch();
        // After each rebuild the scroll is fixed to the chips' height, matching its Fixed vertical
        // size policy.
        chipScroll_->setFixedHeight(chips_->sizeHint().height());
    }
    // The chosen chip shows whole, however far along the row it lies.
    for (int i = 0; i < chipRow_->count(); ++i)
        if (auto* chip = dynamic_cast<ProfileChip*>(chipRow_->itemAt(i)->widget())) {
            // Chips built in this call already got their selection from the constructor, so only
            // kept chips need setSelected.
            if (!rebuild) chip->setSelected(chip->profile().id == chosen_);
            if (chip->profile().id == chosen_) chipScroll_->keepInView(chip);
        }
}

void OverviewView::refreshFans() {
    const std::vector<FanState>& fans = model_.fans();
    fansTitle_->setText(texts::q(L10n::text("overview.fans")));
    // With no fans the title carries the "overview.noFans" detail; otherwise the detail is
    // cleared.
    fansTitle_->setDetail(fans.empty() ? std::optional<QString>(texts::q(L10n::text("overview.noFans")))
                                       : std::nullopt);

    std::vector<std::int64_t> indexes;
    for (const FanState& fan : fans) indexes.push_back(fan.index);
    // Rows are rebuilt only when the fan indexes change in content or order; new readings alone
    // keep the widgets.
    if (indexes != fanIndexes_) {
        fanIndexes_ = indexes;
        clear(fanRow_);
        for (const FanState& fan : fans) fanRow_->addWidget(new FanRowView(fan));
        fanRow_->addStretch();
    }
    const auto count = static_cast<std::int64_t>(fans.size());
    // Item i is the i-th FanRowView because the rows were added in the order of fans and before
    // the stretch; the static_cast rests on that order.
    for (std::size_t i = 0; i < fans.size(); ++i)
        static_cast<FanRowView*>(fanRow_->itemAt(static_cast<int>(i))->widget())->show(fans[i], count);
}

}  // namespace morvane
