#include "Quellis/identity/MachineInfo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sysctl/Sysctl.h"

std::string sysctlString(std::string_view name) {
    const std::string key(name);
    std::size_t size = 0;
    if (sysctlbyname(key.c_str(), nullptr, &size, nullptr, 0) != 0 || size == 0) return "";
    std::vector<char> buffer(size, 0);
    if (sysctlbyname(key.c_str(), buffer.data(), &size, nullptr, 0) != 0) return "";
    return sysctlText(std::string_view(buffer.data(), std::min(size, buffer.size())));
}

std::string sysctlText(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text += bytes[i++];
            continue;
        }
        // The continuation bytes a lead byte needs, and the range of the first of them
        // (which rules out overlong forms, surrogates and code points above U+10FFFF).
        std::size_t needed = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) needed = 1;
        else if (lead == 0xE0) { needed = 2; low = 0xA0; }
        else if (lead == 0xED) { needed = 2; high = 0x9F; }
        else if (lead >= 0xE1 && lead <= 0xEF) needed = 2;
        else if (lead == 0xF0) { needed = 3; low = 0x90; }
        else if (lead == 0xF4) { needed = 3; high = 0x8F; }
        else if (lead >= 0xF1 && lead <= 0xF3) needed = 3;
        std::size_t next = i + 1, found = 0;
        for (; found < needed && next < bytes.size(); ++found, ++next) {
            const auto byte = static_cast<unsigned char>(bytes[next]);
            if (byte < low || byte > high) break;
            low = 0x80;
            high = 0xBF;
        }
        // A sequence cut short counts as one invalid sequence; the byte that broke it starts the next.
        if (needed > 0 && found == needed) text.append(bytes.substr(i, needed + 1));
        else text += replacement;
        i = next;
    }
    return text;
}

MachineInfo MachineInfo::current() {
    MachineInfo info{sysctlString("hw.model"), sysctlString("machdep.cpu.brand_string"), ""};
    if (const auto version = sysctl::operatingSystemVersion())
        info.macOS = std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
                     std::to_string(version->patch);
    return info;
}

void to_json(Json& json, const MachineInfo& info) {
    json = Json{{"model", info.model}, {"chip", info.chip}, {"macOS", info.macOS}};
}

void from_json(const Json& json, MachineInfo& info) {
    using namespace JsonRead;
    object(json, "machine");
    info = MachineInfo{text(required(json, "model"), "model"), text(required(json, "chip"), "chip"),
                       text(required(json, "macOS"), "macOS")};
}
