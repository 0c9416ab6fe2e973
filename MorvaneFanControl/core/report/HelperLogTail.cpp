#include <fstream>
#include <system_error>

#include "MorvaneFanControl/core/report/Reporter.h"
#include "Quellis/smc/Utf8.h"

namespace morvane {

namespace Reporter {

namespace {

// The log's last bytes, starting at a line's beginning: at most the window,
// and one byte before it to tell whether the window starts a line.
std::optional<std::string> lastBytes(const std::filesystem::path& file, std::size_t window) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const auto end = static_cast<std::uintmax_t>(in.tellg());
    const bool cut = end > window;
    const auto start = cut ? end - window - 1 : 0;
    std::string bytes(static_cast<std::size_t>(end - start), '\0');
    in.seekg(static_cast<std::streamoff>(start));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    if (cut) {
        // Everything up to the first line feed belongs to a line that began before the window.
        const auto feed = bytes.find('\n');
        bytes.erase(0, feed == std::string::npos ? bytes.size() : feed + 1);
    }
    return bytes;
}

}  // namespace

std::optional<std::vector<std::string>> helperLogTail(std::size_t lines, const std::filesystem::path& file) {
    const auto bytes = lastBytes(file, helperLogWindow);
    if (!bytes || Utf8::repaired(*bytes) != *bytes) return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from <= bytes->size()) {
        auto feed = bytes->find('\n', from);
        if (feed == std::string::npos) feed = bytes->size();
        if (feed > from) pieces.emplace_back(bytes->substr(from, feed - from));
        from = feed + 1;
    }
    if (pieces.size() > lines) pieces.erase(pieces.begin(), pieces.end() - static_cast<std::ptrdiff_t>(lines));
    return pieces;
}

std::optional<std::vector<std::string>> helperLogTail(std::size_t lines, const Context& context) {
    return helperLogTail(lines, context.helperLogFile());
}

}  // namespace Reporter

}  // namespace morvane
