/*
 * Cleans and bounds outside text: shown walks UTF-16 units, keeping tabs and line breaks, mapping
 * other separators and dropping carriage returns, controls and direction steering; the std::string
 * overload goes through QString; prefix and bounded cut UTF-8 only at character starts.
 */
#include "MorvaneFanControl/core/support/PlainText.h"

namespace morvane::PlainText {

namespace {

// The characters that steer the direction of text or annotate it unseen.
bool steering(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

bool utf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

QString shown(const QString& text, bool lines) {
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0x0085) {
            result += lines ? QChar(u'\n') : QChar(u' ');
        } else if (c == u'\r') {
            // "\r\n" is one line break; a lone one counts as one too.
            continue;
        } else if (c == u'\t') {
            result += ch;
        } else if (ch.category() == QChar::Other_Control || steering(c)) {
            continue;
        } else {
            result += ch;
        }
    }
    return result;
}

std::string shown(std::string_view text, bool lines) {
    return shown(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), lines).toStdString();
}

std::string_view prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && utf8Continuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

std::string bounded(std::string_view text, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (utf8Continuation(static_cast<unsigned char>(text[i]))) continue;
        // The limit is checked at the start of the next character, so with maxCharacters 2 "abc"
        // gives "ab…" while "ab" comes back whole.
        if (characters == maxCharacters) {
            std::string cut(text.substr(0, i));
            return cut + "…";
        }
        ++characters;
    }
    return std::string(text);
}

}  // namespace morvane::PlainText
