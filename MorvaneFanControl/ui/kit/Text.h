#pragma once
// Text between the standard library and Qt.

#include <QString>
#include <string>

namespace morvane::kit {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace morvane::kit
