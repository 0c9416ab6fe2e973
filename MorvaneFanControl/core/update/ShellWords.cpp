/*
 * Quotes text for use as a single shell word or an AppleScript string literal.
 */
#include "MorvaneFanControl/core/update/ShellWords.h"

namespace morvane::ShellWords {

std::string quoted(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Close the quote, add an escaped quote and reopen, so it's becomes 'it'\''s'.
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

std::string appleScriptString(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

}  // namespace morvane::ShellWords
