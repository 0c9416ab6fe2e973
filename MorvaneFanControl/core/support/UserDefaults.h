#pragma once
// The user's defaults: a few typed values kept in a JSON object file in the
// user's data folder. Every read looks at the file afresh and every change
// rewrites it atomically, so two instances never disagree for long.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/Json.h"

namespace morvane {

class UserDefaults {
public:
    // The keys the application uses.
    static constexpr std::string_view runningBuild = "runningBuild";
    static constexpr std::string_view notificationsGranted = "notificationsGranted";
    static constexpr std::string_view usageDay = "usageDay";
    static constexpr std::string_view usageWeek = "usageWeek";
    static constexpr std::string_view usageMonth = "usageMonth";

    // "dev.morvane.fancontrol/defaults.json" in the user's data folder.
    static std::filesystem::path standardFile();

    explicit UserDefaults(std::filesystem::path file = standardFile()) : file_(std::move(file)) {}

    // Each typed read gives none when the key is missing or holds another type.
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;

    // None on success, else why the file could not be written.
    [[nodiscard]] std::optional<std::string> setInteger(std::string_view key, std::int64_t value);
    [[nodiscard]] std::optional<std::string> setBoolean(std::string_view key, bool value);
    [[nodiscard]] std::optional<std::string> setText(std::string_view key, std::string_view value);
    [[nodiscard]] std::optional<std::string> remove(std::string_view key);
    // Several texts with one rewrite of the file.
    [[nodiscard]] std::optional<std::string> setTexts(
        const std::vector<std::pair<std::string_view, std::string>>& values);

    const std::filesystem::path& file() const { return file_; }

private:
    // The stored object; an empty one when the file is missing or not an object.
    Json load() const;
    [[nodiscard]] std::optional<std::string> store(std::string_view key, Json value);
    [[nodiscard]] std::optional<std::string> save(const Json& json);

    std::filesystem::path file_;
};

}  // namespace morvane
