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

bool ReportForm::atMost(std::string_view text, std::size_t limit) {
    // A character takes at least one byte: a text of no more bytes is within
    // the limit without counting, and counting stops past the limit, so that a
    // long text is not counted whole again on every key.
    if (text.size() <= limit) return true;
    const auto string = qstring(text);
    if (static_cast<std::size_t>(string.size()) <= limit) return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (finder.toNextBoundary() > 0)
        if (++count > limit) return false;
    return true;
}

bool ReportForm::blank(std::string_view text) {
    // White space and line breaks, as QString::trimmed takes them away.
    for (const QChar c : qstring(text))
        if (!c.isSpace()) return false;
    return true;
}

bool ReportForm::noEmail(std::string_view email) { return trimBlanks(email).empty(); }

bool ReportForm::emailValid(std::string_view email) {
    const auto address = trimBlanks(email);
    if (address.empty()) return true;
    return address.find('@') != std::string_view::npos && address.find('.') != std::string_view::npos &&
           address.find(' ') == std::string_view::npos && atMost(address, emailLimit);
}

bool ReportForm::canSend() const {
    return !blank(message) && atMost(message, messageLimit) && emailValid() && !sending;
}

}  // namespace morvane
