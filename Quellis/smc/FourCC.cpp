/*
 * Renders the code as text, most significant byte first, with unprintable bytes shown as '?'.
 */
#include "Quellis/smc/FourCC.h"

std::string FourCC::description() const {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint8_t>(raw >> (24 - 8 * i));
        if (byte >= 32 && byte <= 126) text[static_cast<std::size_t>(i)] = static_cast<char>(byte);
    }
    return text;
}
