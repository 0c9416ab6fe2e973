/*
 * Skips an equal text; otherwise emits willChange before the assignment and changed after it.
 */
#include "MorvaneFanControl/core/model/MenuBarStatus.h"

namespace morvane {

void MenuBarStatus::setText(std::string text) {
    if (text == text_) return;
    emit willChange();
    text_ = std::move(text);
    emit changed();
}

}  // namespace morvane
