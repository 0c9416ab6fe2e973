/*
 * Draws the panel's fan list: FanRowList keeps one line per fan, each a symbol, name, SpeedBar and
 * speed label, and show compares the new rows with the last shown ones. New lines are built only
 * when the fan count or indexes change; otherwise the existing widgets get new texts and bar
 * values. SpeedBar paints a capsule track and, while the fan turns, a gradient fill whose width
 * comes from MenuBarContent::fillWidth.
 */
#include "MorvaneFanControl/screens/panel/FanRowList.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/TabularLabel.h"

namespace morvane {

SpeedBar::SpeedBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpeedBar::set(double percent, bool turning) {
    // An unchanged value skips the repaint.
    if (percent == percent_ && turning == turning_) return;
    percent_ = percent;
    turning_ = turning;
    update();
}

double SpeedBar::fillWidth() const {
    // MenuBarContent::fillWidth never goes below minimumFill, and the min caps it at the track:
    // 200 wide at 30 percent gives 60, at 1 percent gives 4, and a track 3 wide is filled whole.
    return turning_ ? std::min(MenuBarContent::fillWidth(width(), percent_), double(width())) : 0;
}

void SpeedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    painter.fillPath(kit::capsule(track), kit::color(Palette::Field::line, this));
    // A standing fan shows the track alone.
    if (!turning_) return;
    const QRectF fill(track.left(), track.top(), fillWidth(), track.height());
    painter.fillPath(kit::capsule(fill), kit::accentGradient(fill, this));
}

FanRowList::FanRowList(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
}

void FanRowList::show(const std::vector<MenuBarContent::FanRow>& rows) {
    // Whole rows are compared with FanRow's defaulted ==, so any change in name, percent, tooltip
    // or speed gets past this check.
    if (rows == shown_) return;
    const bool sameFans =
        rows.size() == shown_.size() && std::equal(rows.begin(), rows.end(), shown_.begin(),
                                                   [](const auto& a, const auto& b) { return a.index == b.index; });
    if (!sameFans) {
        // Deleting a line also deletes its children and takes it out of column_.
        for (auto* line : lines_) delete line;
        lines_.clear();
        widgets_.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(10);
            row->addWidget(new SymbolView("fanblades", Theme::hex(Palette::Field::accent), 12));
            auto* name = new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::text));
            auto* bar = new SpeedBar;
            auto* speed = new TabularLabel({}, kit::displayFont(12, QFont::DemiBold), Theme::hex(Palette::Field::text));
            speed->setFixedWidth(44);
            speed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(name);
            row->addWidget(bar, 1);
            row->addWidget(speed);
            column_->addWidget(line);
            lines_.push_back(line);
            widgets_.push_back({name, bar, speed});
        }
    }
    // sameNames starts false after a rebuild, so new lines always get their names measured.
    bool sameNames = sameFans;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        auto& w = widgets_[i];
        // Only a changed name forces the width measurement below; new speeds and bars alone do
        // not.
        if (sameFans && row.name != shown_[i].name) sameNames = false;
        w.name->setText(QString::fromStdString(row.name));
        w.bar->set(row.percent, row.turning);
        w.bar->setToolTip(QString::fromStdString(row.tooltip));
        w.speed->setText(QString::fromStdString(row.speed));
    }
    shown_ = rows;
    // The list hides while there are no fans.
    setVisible(!rows.empty());
    // Measuring the names loosens and fixes their widths, which lays the
    // panel out again: only for names that are new.
    if (sameNames) return;
    // The names take the width of the longest, so that the bars line up.
    int nameWidth = 0;
    for (const auto& w : widgets_) {
        // The fixed width from the last pass is lifted first, so sizeHint measures the text rather
        // than that width.
        w.name->setMinimumWidth(0);
        w.name->setMaximumWidth(QWIDGETSIZE_MAX);
        nameWidth = std::max(nameWidth, w.name->sizeHint().width());
    }
    for (const auto& w : widgets_) w.name->setFixedWidth(nameWidth);
}

}  // namespace morvane
