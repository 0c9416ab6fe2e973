/*
 * Reads the machine identity table, a JSON object of text values, anew on every lookup and answers
 * sysctlbyname and the OS version from it. tableValue gives a value only when the file opens,
 * parses as an object and holds a string under the name; every other outcome is none.
 * operatingSystemVersion splits the version text at dots into two or three numbers. sysctlbyname
 * copies a value with its terminating zero and follows the usual two-call size protocol.
 */
#include "platform/sysctl/Sysctl.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/iokit/MachineSockets.h"

namespace sysctl {

std::filesystem::path tablePath() { return iokit::wire::machineFilePath(iokit::wire::machineRoot()); }

namespace {

std::optional<std::string> tableValue(const char* name) {
    std::ifstream file(tablePath(), std::ios::binary);
    if (!file) return std::nullopt;
    // Parsing without exceptions gives a discarded value on bad JSON, which the is_object check
    // then rejects.
    const auto table = nlohmann::json::parse(file, nullptr, false);
    if (!table.is_object()) return std::nullopt;
    const auto found = table.find(name);
    if (found == table.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<long> number(std::string_view text) {
    long value = 0;
    // At most nine characters keeps any parsed value within a 32-bit long, so from_chars cannot
    // overflow.
    if (text.empty() || text.size() > 9) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters, as in "5a", make the part invalid rather than giving a partial number.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<OperatingSystemVersion> operatingSystemVersion() {
    const auto text = tableValue("kern.osproductversion");
    if (!text) return std::nullopt;
    long parts[3] = {0, 0, 0};
    std::size_t count = 0, start = 0;
    while (true) {
        const std::size_t dot = text->find('.', start);
        const auto part =
            number(std::string_view(*text).substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!part || count == 3) return std::nullopt;
        parts[count++] = *part;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // A single number such as "14" fails here; a missing patch stays 0, so "14.5" becomes 14.5.0.
    if (count < 2) return std::nullopt;
    return OperatingSystemVersion{parts[0], parts[1], parts[2]};
}

}  // namespace sysctl

int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t) {
    if (newp) {
        errno = EPERM;
        return -1;
    }
    if (!name || !oldlenp) {
        errno = EINVAL;
        return -1;
    }
    const auto value = sysctl::tableValue(name);
    if (!value) {
        errno = ENOENT;
        return -1;
    }
    // The size counts the terminating zero: a value of 5 characters needs 6 bytes.
    const std::size_t size = value->size() + 1;
    // Size query: with no buffer only the needed length is reported.
    if (!oldp) {
        *oldlenp = size;
        return 0;
    }
    // A buffer that is too small fails with nothing copied, and *oldlenp keeps the value the
    // caller set.
    if (*oldlenp < size) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value->c_str(), size);
    *oldlenp = size;
    return 0;
}
