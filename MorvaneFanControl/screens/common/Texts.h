#pragma once
// Small helpers for screens that set their texts again on every refresh: a
// text is replaced (and redrawn) only when it differs.

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <string>

#include "MorvaneFanControl/ui/kit/PlainText.h"

namespace morvane::texts {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

inline void set(QLabel* label, const std::string& text) {
    const QString next = kit::plain(q(text));
    if (label->text() != next) label->setText(next);
}

inline void set(QAbstractButton* button, const std::string& text) {
    const QString next = q(text);
    if (button->text() != next) button->setText(next);
}

inline void tooltip(QWidget* widget, const std::string& text) {
    const QString next = q(text);
    if (widget->toolTip() != next) widget->setToolTip(next);
}

}  // namespace morvane::texts
