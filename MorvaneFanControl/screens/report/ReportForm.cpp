#include "MorvaneFanControl/screens/report/ReportForm.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace morvane {

namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Spaces and tabs only; a line break stays part of the address.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::size_t ReportForm::characters(std::string_view text) {
    const auto string = qstring(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

bool ReportForm::emailValid(std::string_view email) {
    const auto address = trimBlanks(email);
    if (address.empty()) return true;
    return address.find('@') != std::string_view::npos && address.find('.') != std::string_view::npos &&
           address.find(' ') == std::string_view::npos && characters(address) <= emailLimit;
}

bool ReportForm::canSend() const {
    return !qstring(message).trimmed().isEmpty() && characters(message) <= messageLimit && emailValid() && !sending;
}

}  // namespace morvane
