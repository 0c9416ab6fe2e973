#pragma once

#include <QRegularExpression>
#include <QString>
#include <string>
#include <vector>

#include "Quellis/l10n/L10n.h"

namespace morvane::screentest {

// The languages the picture tests draw: MORVANE_PICTURE_LANGUAGES ("all", or
// codes split by spaces or commas), German and Japanese when it is not set.
inline std::vector<std::string> pictureLanguages() {
    const QString asked = qEnvironmentVariable("MORVANE_PICTURE_LANGUAGES");
    if (asked.trimmed() == "all") return L10n::languages();
    std::vector<std::string> out;
    for (const QString& code : asked.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts))
        out.push_back(code.toStdString());
    if (out.empty()) out = {"de", "ja"};
    return out;
}

}  // namespace morvane::screentest
