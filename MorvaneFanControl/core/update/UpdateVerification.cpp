#include "MorvaneFanControl/core/update/UpdateVerification.h"

#include <QCryptographicHash>
#include <QFile>

#include "Quellis/l10n/L10n.h"

namespace morvane {

std::string sha256Hex(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in)) return {};
    return hash.result().toHex().toStdString();
}

VerificationOutcome verifyAndUnpack(const UpdateVerification&, const UpdateRelease&) {
    return RefusedUpdate{L10n::text("update.unzip", {{"error", "-"}})};
}

}  // namespace morvane
