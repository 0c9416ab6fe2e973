/*
 * Collects the model, the CPU brand and the macOS version from system controls, and converts them
 * to and from JSON. sysctlString sizes a buffer with a first call and fills it with a second. It
 * then hands the bytes to sysctlText, which cuts them at the first zero byte and repairs invalid
 * UTF-8.
 */
#include "Quellis/identity/MachineInfo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Quellis/smc/Utf8.h"
#include "platform/sysctl/Sysctl.h"

std::string sysctlString(std::string_view name) {
    const std::string key(name);
    std::size_t size = 0;
    // The first call only asks for the length; a length of zero means there is nothing to read.
    if (sysctlbyname(key.c_str(), nullptr, &size, nullptr, 0) != 0 || size == 0) return "";
    std::vector<char> buffer(size, 0);
    if (sysctlbyname(key.c_str(), buffer.data(), &size, nullptr, 0) != 0) return "";
    // The second call may report fewer bytes than the first; min keeps the view inside the buffer
    // either way.
    return sysctlText(std::string_view(buffer.data(), std::min(size, buffer.size())));
}

std::string sysctlText(std::string_view bytes) { return Utf8::repaired(bytes.substr(0, bytes.find('\0'))); }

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
