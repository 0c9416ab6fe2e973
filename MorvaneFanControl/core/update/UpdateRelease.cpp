/*
 * Decodes a release description from JSON into UpdateRelease, and encodes one back. version,
 * build, sha, url and sha256 are required; size, notes and update are optional. Any DecodeError
 * raised while reading makes the whole release none, never a partly filled one. encode writes the
 * optional fields only when they are set, so a decoded release encodes back to the same keys.
 */
#include "MorvaneFanControl/core/update/UpdateRelease.h"

namespace morvane {

namespace {

QUrl parseURL(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // Empty text and a URL that QUrl rejects in strict mode both throw, and decode turns that into
    // none.
    if (text.empty() || !url.isValid()) throw DecodeError("url: not a URL");
    return url;
}

}  // namespace

std::optional<UpdateRelease> UpdateRelease::decode(const Json& json) {
    try {
        const auto& object = JsonRead::object(json, "release");
        UpdateRelease release;
        release.version = JsonRead::text(JsonRead::required(object, "version"), "version");
        release.build = JsonRead::integer(JsonRead::required(object, "build"), "build");
        release.sha = JsonRead::text(JsonRead::required(object, "sha"), "sha");
        release.url = parseURL(JsonRead::text(JsonRead::required(object, "url"), "url"));
        release.sha256 = JsonRead::text(JsonRead::required(object, "sha256"), "sha256");
        if (const auto* size = JsonRead::optional(object, "size")) release.size = JsonRead::integer(*size, "size");
        if (const auto* notes = JsonRead::optional(object, "notes")) {
            std::vector<std::string> lines;
            // Every note must be text; a single non-text entry fails the whole release.
            for (const auto& line : JsonRead::array(*notes, "notes")) lines.push_back(JsonRead::text(line, "notes"));
            release.notes = std::move(lines);
        }
        if (const auto* update = JsonRead::optional(object, "update"))
            release.update = JsonRead::boolean(*update, "update");
        return release;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<UpdateRelease> UpdateRelease::fromBody(std::string_view body) {
    const auto json = JsonRead::parse(body);
    // Text that does not parse as JSON gives none, just as a malformed release does.
    if (!json) return std::nullopt;
    return decode(*json);
}

Json UpdateRelease::encode() const {
    Json json = {{"version", version},
                 {"build", build},
                 {"sha", sha},
                 {"url", url.toString(QUrl::FullyEncoded).toStdString()},
                 {"sha256", sha256}};
    if (size) json["size"] = *size;
    if (notes) json["notes"] = *notes;
    if (update) json["update"] = *update;
    return json;
}

}  // namespace morvane
