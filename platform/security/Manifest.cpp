/*
 * Turns a Manifest into compact JSON and back. encode relies on nlohmann::json keeping object keys
 * sorted, so the same manifest dumps to the same bytes. decode parses through JsonRead and rejects
 * the whole manifest at the first field that is missing, of the wrong type or out of range, using
 * the small member helpers, then requires sorted unique paths.
 */
#include "platform/security/Manifest.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/json/Json.h"

namespace security {

namespace {

using nlohmann::json;

// Only this format is written, and decode accepts no other.
constexpr int formatVersion = 1;

bool isLowerHex(const std::string& text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Null when the key is absent; callers check the type themselves.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::uint64_t> unsignedMember(const json& object, const char* key) {
    const json* value = member(object, key);
    // Negative numbers and fractions fail here, so a mode of -1 or a size of 1.5 rejects the
    // manifest.
    if (!value || !value->is_number_unsigned()) return std::nullopt;
    return value->get<std::uint64_t>();
}

std::optional<std::string> textMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

template <typename Entry>
bool sortedUnique(const std::vector<Entry>& entries) {
    // Strict less-than between neighbours rejects both disorder and repeats: paths a, a fail, as
    // do b, a.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!(entries[i - 1].path < entries[i].path)) return false;
    return true;
}

}  // namespace

std::string Manifest::encode() const {
    json fileList = json::array();
    for (const auto& file : files)
        fileList.push_back({{"path", file.path}, {"mode", file.mode}, {"size", file.size}, {"sha256", file.sha256}});
    json folderList = json::array();
    for (const auto& folder : folders) folderList.push_back({{"path", folder.path}, {"mode", folder.mode}});
    json object = {{"format", formatVersion}, {"identifier", identifier}, {"files", fileList}, {"folders", folderList}};
    // Written only when set, so a single-file manifest has no main key.
    if (main) object["main"] = *main;
    return object.dump();
}

std::optional<Manifest> Manifest::decode(std::string_view bytes) {
    const auto parsed = JsonRead::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json& object = *parsed;
    const auto format = unsignedMember(object, "format");
    if (!format || *format != formatVersion) return std::nullopt;

    Manifest manifest;
    auto identifier = textMember(object, "identifier");
    if (!identifier || identifier->empty()) return std::nullopt;
    manifest.identifier = std::move(*identifier);
    // A main key that is present but not a non-empty string rejects the manifest; an absent one
    // leaves main empty.
    if (member(object, "main")) {
        manifest.main = textMember(object, "main");
        if (!manifest.main || manifest.main->empty()) return std::nullopt;
    }

    const json* files = member(object, "files");
    const json* folders = member(object, "folders");
    if (!files || !files->is_array() || !folders || !folders->is_array()) return std::nullopt;
    for (const json& entry : *files) {
        if (!entry.is_object()) return std::nullopt;
        auto path = textMember(entry, "path");
        const auto mode = unsignedMember(entry, "mode");
        const auto size = unsignedMember(entry, "size");
        auto sha256 = textMember(entry, "sha256");
        // The mode bound of 07777 (4095) keeps the cast to 32 bits lossless. The hash must be
        // exactly 64 lowercase hex digits, so an uppercase hash fails. A file path may be empty,
        // as it is for a single executable.
        if (!path || !mode || *mode > 07777 || !size || !sha256 || !isLowerHex(*sha256, 64)) return std::nullopt;
        manifest.files.push_back({std::move(*path), static_cast<std::uint32_t>(*mode), *size, std::move(*sha256)});
    }
    for (const json& entry : *folders) {
        if (!entry.is_object()) return std::nullopt;
        auto path = textMember(entry, "path");
        const auto mode = unsignedMember(entry, "mode");
        // Folder paths, unlike file paths, must not be empty.
        if (!path || path->empty() || !mode || *mode > 07777) return std::nullopt;
        manifest.folders.push_back({std::move(*path), static_cast<std::uint32_t>(*mode)});
    }
    // A manifest with no files is refused.
    if (manifest.files.empty() || !sortedUnique(manifest.files) || !sortedUnique(manifest.folders)) return std::nullopt;
    return manifest;
}

}  // namespace security
