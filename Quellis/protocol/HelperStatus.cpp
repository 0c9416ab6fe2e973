/*
 * Codes the helper status as a JSON object whose optional fields appear only when set, with the
 * fuse date as ISO-8601 text. Decoding fills a fresh record, requiring version, manualFans,
 * reverts and clientCheck. It assigns the record only after every field has been read, so a
 * failure leaves status untouched.
 */
#include "Quellis/protocol/HelperStatus.h"

#include "Quellis/support/IsoDate.h"

// Everything that can fail happens before json is written: a Json under construction
// that is left half-filled by an exception is never destroyed.
void to_json(Json& json, const HelperStatus& status) {
    Json result{{"version", status.version},
                {"manualFans", status.manualFans},
                {"reverts", status.reverts},
                {"clientCheck", status.clientCheck}};
    if (status.fuseUntil) result["fuseUntil"] = IsoDate::format(*status.fuseUntil);
    if (status.fuseCelsius) result["fuseCelsius"] = JsonWrite::number(*status.fuseCelsius, "fuseCelsius");
    if (status.lastError) result["lastError"] = *status.lastError;
    json = std::move(result);
}

void from_json(const Json& json, HelperStatus& status) {
    using namespace JsonRead;
    object(json, "status");
    HelperStatus result;
    result.version = text(required(json, "version"), "version");
    // Each entry must be an integer. Entries are kept in the order the JSON lists them.
    for (const auto& fan : array(required(json, "manualFans"), "manualFans")) {
        result.manualFans.push_back(integer(fan, "manualFans"));
    }
    // A date that is present but does not parse throws rather than being read as none.
    if (const auto* value = optional(json, "fuseUntil")) {
        result.fuseUntil = IsoDate::parse(text(*value, "fuseUntil"));
        if (!result.fuseUntil) throw DecodeError("fuseUntil: expected an ISO-8601 date such as 2026-03-01T12:00:05Z");
    }
    if (const auto* value = optional(json, "fuseCelsius")) result.fuseCelsius = number(*value, "fuseCelsius");
    result.reverts = integer(required(json, "reverts"), "reverts");
    if (const auto* value = optional(json, "lastError")) result.lastError = text(*value, "lastError");
    result.clientCheck = text(required(json, "clientCheck"), "clientCheck");
    status = std::move(result);
}
