/*
 * Decodes a read key's bytes through SMCDecoder, chosen by the type's description, or dumps them
 * as spaced hexadecimal.
 */
#include "Quellis/smc/SMCReading.h"

#include "Quellis/smc/SMCDecoder.h"

SMCValue SMCReading::value() const { return SMCDecoder::decode(type.description(), bytes); }

std::string SMCReading::hex() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const auto byte : bytes) {
        // A blank goes before every byte but the first, so {0x0A, 0xFF} gives "0A FF".
        if (!text.empty()) text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}
