/*
 * Replaces the home folder in texts with "~": the text overload scans left to right for each
 * occurrence and checks the character after it, and the JSON overload applies it to every string,
 * recursing through arrays and objects.
 */
#include "MorvaneFanControl/core/support/HomeRedaction.h"

namespace morvane {

namespace HomeRedaction {

namespace {

// Characters that may continue a folder name; anything else ends it.
bool continuesName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '+' || c == '@' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string redact(std::string_view text, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    // Once trailing slashes are trimmed, an empty or "/" home leaves nothing to find, so the text
    // comes back unchanged.
    if (home.size() <= 1) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const auto found = text.find(home, position);
        if (found == std::string_view::npos) break;
        const auto end = found + home.size();
        // For home "/home/ann", "/home/anna" continues the name with 'a' and is kept, while
        // "/home/ann/x" ends at '/' and becomes "~/x".
        const bool wholeElement = end == text.size() || !continuesName(text[end]);
        out.append(text.substr(position, found - position));
        out.append(wholeElement ? std::string_view("~") : home);
        // Scanning resumes past the match even when it was kept, so it is not found again.
        position = end;
    }
    out.append(text.substr(position));
    return out;
}

void redact(Json& value, std::string_view home) {
    if (value.is_string()) {
        value = redact(value.get_ref<const std::string&>(), home);
    } else if (value.is_array() || value.is_object()) {
        for (auto& element : value) redact(element, home);
    }
}

}  // namespace HomeRedaction

}  // namespace morvane
