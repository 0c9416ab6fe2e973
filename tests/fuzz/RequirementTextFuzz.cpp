// libFuzzer target for the requirement-text parser. Whatever it accepts must
// hold the rules the header states, and the text written back from what it
// read must read the same again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/security/RequirementText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto requirement = security::RequirementText::parse(text);
    if (!requirement) return 0;
    if (requirement->identifier.empty()) __builtin_trap();
    for (const char c : requirement->identifier) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F) __builtin_trap();
    }
    std::string written = "identifier \"" + requirement->identifier + "\"";
    if (requirement->leafHash) {
        if (requirement->leafHash->size() != 40) __builtin_trap();
        for (const char c : *requirement->leafHash)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) __builtin_trap();
        written += " and certificate leaf = H\"" + *requirement->leafHash + "\"";
    }
    const auto again = security::RequirementText::parse(written);
    if (!again || again->identifier != requirement->identifier || again->leafHash != requirement->leafHash)
        __builtin_trap();
    return 0;
}
