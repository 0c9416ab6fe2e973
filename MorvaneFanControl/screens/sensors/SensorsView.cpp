#include "MorvaneFanControl/screens/sensors/SensorsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/sensors/ReadingLabel.h"
#include "MorvaneFanControl/ui/kit/Card.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/TabularLabel.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

// One reading: label, id, the temperature, on a tile-coloured rounded rectangle.
class ReadingTile : public QWidget {
public:
    explicit ReadingTile(QWidget* parent = nullptr)
        : QWidget(parent),
          label_(new ReadingLabel(kit::systemFont(11.5, QFont::Medium), Theme::hex(Palette::Field::text))),
          id_(new ElidedLabel({}, kit::monospacedFont(9.5), Theme::hex(Palette::Field::muted))),
          value_(new TabularLabel({}, kit::systemFont(11), Theme::hex(Palette::Field::text))) {
        label_->setObjectName("sensors.reading.label");
        id_->setObjectName("sensors.reading.id");
        value_->setObjectName("sensors.reading.value");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(8);
        // The label comes first: it keeps its whole text on one line while the
        // tile has room for it beside the value and a few letters of the raw
        // key, else on two, parted between words only; the key takes what is
        // left, ending with "…" when it must (the tile's tooltip tells both
        // whole).
        value_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(label_, 0, Qt::AlignVCenter);
        row->addWidget(id_, 1);
        row->addSpacing(4);
        row->addWidget(value_);
        setMinimumWidth(sensors::tileMinimumWidth);
    }

    void show(const SensorReading& reading) {
        setObjectName(texts::q("sensors.reading." + reading.id));
        label_->setText(texts::q(reading.label()));
        texts::set(id_, reading.id);
        texts::set(value_, sensors::tileTemperature(reading));
        texts::tooltip(this, sensors::tileTooltip(reading));
        fitLabel();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::roundedRect(rect(), 7), kit::color(Palette::Field::tile, this));
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fitLabel();
    }

private:
    // The label's width at the tile's width: its whole line when the rest of
    // the row leaves room, else what the rest leaves (and two lines); and as
    // wide as its widest word while the key can give way for it, down to
    // "…" (a word wider still ends with "…" itself).
    void fitLabel() {
        const QMargins margins = layout()->contentsMargins();
        const QFontMetrics idMetrics = id_->fontMetrics();
        const int keyKept = std::min(idMetrics.horizontalAdvance(id_->text()),
                                     idMetrics.horizontalAdvance(id_->text().left(keyLetters) + QStringLiteral("…")));
        const int beside =
            width() - margins.left() - margins.right() - 2 * layout()->spacing() - 4 - value_->sizeHint().width();
        const int room = beside - keyKept;
        const int most = beside - std::min(keyKept, idMetrics.horizontalAdvance(QStringLiteral("…")));
        if (measured_ != label_->text() || measuredFont_ != label_->font()) {
            // Rounded up: a line laid out narrower than its advance breaks.
            const auto roundedUp = [](double advance) { return static_cast<int>(std::ceil(advance)) + 1; };
            measured_ = label_->text();
            measuredFont_ = label_->font();
            whole_ = roundedUp(QFontMetricsF(label_->font()).horizontalAdvance(measured_));
            word_ = roundedUp(widestUnbroken(measured_, label_->font()));
        }
        int wanted = std::min(whole_, std::max(labelFloor, room));
        if (wanted < word_) wanted = std::max(wanted, std::min(word_, most));
        if (label_->minimumWidth() != wanted) label_->setMinimumWidth(wanted);
        if (label_->maximumWidth() != wanted) label_->setMaximumWidth(wanted);
    }

    // The letters of the raw key kept beside a label that takes two lines,
    // and the narrowest a label gets.
    static constexpr int keyLetters = 4;
    static constexpr int labelFloor = 60;

    ReadingLabel* label_;
    ElidedLabel* id_;
    Label* value_;
    // The label's text and font as last measured: its whole advance and its
    // widest word's.
    QString measured_;
    QFont measuredFont_;
    int whole_ = 0;
    int word_ = 0;
};

// One group: its symbol, title and highest value over the readings' grid.
class GroupCardView : public Card {
public:
    GroupCardView(SensorGroup group, std::size_t readings, QWidget* parent = nullptr)
        : Card(16, nullptr, parent),
          symbol_(new SymbolView(std::string(group.symbol()), Theme::hex(Palette::Field::accent), 15)),
          title_(new Label({}, kit::displayFont(15, QFont::DemiBold), Theme::hex(Palette::Field::text))),
          value_(new TabularLabel({}, kit::displayFont(17, QFont::DemiBold), Theme::heat(std::nullopt))),
          grid_(new AdaptiveGrid(sensors::tileMinimumWidth, sensors::tileColumnSpacing, 6)) {
        grid_->setObjectName("sensors.group.grid");
        setObjectName(texts::q("sensors.group." + std::string(group.id())));
        title_->setObjectName("sensors.group.title");
        value_->setObjectName("sensors.group.value");
        contentLayout()->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->addWidget(symbol_);
        header->addWidget(title_);
        header->addStretch();
        header->addWidget(value_);
        contentLayout()->addLayout(header);
        for (std::size_t i = 0; i < readings; ++i) {
            tiles_.push_back(new ReadingTile);
            grid_->addItem(tiles_.back());
        }
        contentLayout()->addWidget(grid_);
    }

    void show(const sensors::GroupCard& card) {
        texts::set(title_, card.group.title());
        texts::set(value_, Format::celsius(card.value));
        value_->setColor(Theme::heat(card.value));
        for (std::size_t i = 0; i < tiles_.size() && i < card.readings.size(); ++i) tiles_[i]->show(card.readings[i]);
    }

private:
    SymbolView* symbol_;
    Label* title_;
    Label* value_;
    AdaptiveGrid* grid_;
    std::vector<ReadingTile*> tiles_;
};

}  // namespace

SensorsView::SensorsView(AppModel& model, QWidget* parent)
    : Page(14, 22, parent),
      model_(model),
      title_(new Label({}, kit::displayFont(24, QFont::Bold), Theme::hex(Palette::Field::text))),
      hint_(new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::muted))),
      none_(new Card(16)),
      noneText_(new Label({}, kit::systemFont(13), Theme::hex(Palette::Field::muted))),
      cardsHolder_(new QWidget) {
    setObjectName("sensors");
    title_->setObjectName("sensors.title");
    hint_->setObjectName("sensors.hint");
    none_->setObjectName("sensors.none");
    cardsHolder_->setObjectName("sensors.cards");
    hint_->setWordWrap(true);
    auto* cards = new QVBoxLayout(cardsHolder_);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(14);
    none_->contentLayout()->addWidget(noneText_);
    column()->addWidget(title_);
    column()->addWidget(hint_);
    column()->addWidget(cardsHolder_);
    column()->addWidget(none_);
    column()->addStretch();

    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    refresh();
}

void SensorsView::refresh() {
    texts::set(title_, L10n::text("nav.sensors"));
    texts::set(hint_, L10n::text("sensors.hint"));
    texts::set(noneText_, L10n::text("sensors.none"));
    none_->setVisible(model_.snapshot().readings.empty());

    const std::vector<sensors::GroupCard> cards = sensors::groupCards(model_.snapshot());
    // The cards are made again only when the groups or their numbers of readings change.
    std::vector<std::pair<SensorGroup::Value, std::size_t>> shape;
    for (const sensors::GroupCard& card : cards) shape.emplace_back(card.group, card.readings.size());
    QLayout* layout = cardsHolder_->layout();
    if (shape != shape_) {
        shape_ = shape;
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& [group, count] : shape_) layout->addWidget(new GroupCardView(group, count));
    }
    for (std::size_t i = 0; i < cards.size(); ++i)
        static_cast<GroupCardView*>(layout->itemAt(static_cast<int>(i))->widget())->show(cards[i]);
}

}  // namespace morvane
