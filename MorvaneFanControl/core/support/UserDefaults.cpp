/*
 * Keeps the defaults in one JSON object file: every read calls load, which reads and parses the
 * whole file each time, and every change loads, edits the object and saves it back through
 * UserFile::write. Nothing is cached between calls, so the file is the only state. A read or parse
 * failure yields an empty object, so a later change replaces an unreadable file with an object
 * holding just the new key.
 */
#include "MorvaneFanControl/core/support/UserDefaults.h"

#include "MorvaneFanControl/core/support/UserFile.h"
#include "MorvaneFanControl/core/support/UserFolders.h"
#include "platform/files/FileRead.h"

namespace morvane {

std::filesystem::path UserDefaults::standardFile() {
    return UserFolders::applicationSupport() / "dev.morvane.fancontrol" / "defaults.json";
}

Json UserDefaults::load() const {
    // A few small values: a file far larger, or one that is no regular file, holds none of them.
    constexpr std::size_t largest = 1u << 20;
    const auto read = files::readRegular(file_, largest);
    if (!read.ok()) return Json::object();
    // Parsing is bounded to the same size and 16 levels of nesting; a file that parses but is not
    // an object, such as an array, reads as empty.
    auto json = JsonRead::parse(read.bytes, {.bytes = largest, .depth = 16});
    return json && json->is_object() ? std::move(*json) : Json::object();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    const auto json = load();
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    // An unsigned value above INT64_MAX, such as 9223372036854775808, would wrap when read as
    // int64_t, so it reads as none.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return found->get<std::int64_t>();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const auto json = load();
    const auto found = json.find(key);
    if (found == json.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<std::string> UserDefaults::text(std::string_view key) const {
    const auto json = load();
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::string> UserDefaults::store(std::string_view key, Json value) {
    auto json = load();
    if (value.is_null()) {
        // Removing a key that is not there succeeds without rewriting the file.
        if (!json.contains(key)) return std::nullopt;
        json.erase(std::string(key));
    } else {
        json[std::string(key)] = std::move(value);
    }
    return save(json);
}

std::optional<std::string> UserDefaults::save(const Json& json) {
    // Indented by two spaces with a final newline; invalid UTF-8 in a text is replaced instead of
    // making dump throw.
    return UserFile::write(file_, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

std::optional<std::string> UserDefaults::setTexts(const std::vector<std::pair<std::string_view, std::string>>& values) {
    // An empty list writes nothing and reports success.
    if (values.empty()) return std::nullopt;
    auto json = load();
    for (const auto& [key, value] : values) json[std::string(key)] = value;
    return save(json);
}

std::optional<std::string> UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    return store(key, value);
}

std::optional<std::string> UserDefaults::setBoolean(std::string_view key, bool value) { return store(key, value); }

std::optional<std::string> UserDefaults::setText(std::string_view key, std::string_view value) {
    return store(key, std::string(value));
}

std::optional<std::string> UserDefaults::remove(std::string_view key) { return store(key, nullptr); }

}  // namespace morvane
