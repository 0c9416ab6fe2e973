/*
 * A fixed-width combo box over a list of options with optional string values. show rebuilds the
 * entries only when the options change and selects the one whose value matches, all with signals
 * blocked, so only a user's choice reaches the callback, through activated and choose. List
 * entries are cut to widestEntry with the whole label kept in the tooltip role, which paintEvent
 * reads back to cut the shown entry to the field's own room.
 */
#include "MorvaneFanControl/screens/common/Picker.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include "MorvaneFanControl/screens/common/OpaquePopups.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"

namespace morvane {

Picker::Picker(int width, Choose choose, QWidget* parent) : QComboBox(parent), choose_(std::move(choose)) {
    setFixedWidth(width);
    setFont(kit::systemFont(13));
    OpaquePopups::drawAsList(view()->window());
    // activated fires for a user's choice, not for setCurrentIndex in show.
    connect(this, &QComboBox::activated, this, [this](int index) { this->choose(index); });
}

void Picker::show(const std::vector<Option>& options, const std::optional<std::string>& value) {
    const QSignalBlocker blocker(this);
    if (options != options_) {
        options_ = options;
        clear();
        // A long entry (a profile's name of any length) ends in "…" at the
        // list's widest, the whole in its tooltip: the list stays on the screen.
        for (const Option& option : options_) {
            const QString label = QString::fromStdString(option.label);
            const QString shown = fontMetrics().elidedText(label, Qt::ElideRight, widestEntry);
            addItem(shown);
            if (shown != label) setItemData(count() - 1, label, Qt::ToolTipRole);
        }
    }
    int index = -1;
    // The last option with an equal value wins, and no match leaves index -1, which clears the
    // selection.
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].value == value) index = static_cast<int>(i);
    if (currentIndex() != index) setCurrentIndex(index);
}

void Picker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int room = field.width() - (option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4) - 2;
    // The tooltip role holds the whole label only for entries cut in the list; for the others
    // currentText is already whole.
    const QString whole = currentIndex() >= 0 ? itemData(currentIndex(), Qt::ToolTipRole).toString() : QString();
    const QString entry = whole.isEmpty() ? option.currentText : whole;
    option.currentText = fontMetrics().elidedText(entry, Qt::ElideRight, std::max(0, room));
    const QString wanted = option.currentText == entry ? QString() : entry;
    // The tooltip is changed only while it is still the one set here last, so a tooltip set from
    // elsewhere is kept.
    if (toolTip() == ownTooltip_ && wanted != ownTooltip_) {
        ownTooltip_ = wanted;
        setToolTip(wanted);
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

std::optional<std::string> Picker::shownValue() const {
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(options_.size())) return std::nullopt;
    return options_[static_cast<std::size_t>(index)].value;
}

void Picker::choose(int index) {
    // Indices outside the options and a missing callback are ignored.
    if (index < 0 || index >= static_cast<int>(options_.size())) return;
    if (choose_) choose_(options_[static_cast<std::size_t>(index)].value);
}

}  // namespace morvane
