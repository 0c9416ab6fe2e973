#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

#include "MorvaneFanControl/core/network/BoundedTransfer.h"
#include "MorvaneFanControl/core/report/JsonValidity.h"
#include "MorvaneFanControl/core/report/Reporter.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/support/PlainText.h"
#include "MorvaneFanControl/core/support/ServiceAddress.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace Reporter {

namespace {

// Completes on the main thread after the current call returned, as an
// answer from the network would.
void finishLater(Completion completion, SendResult result) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [completion = std::move(completion), result = std::move(result)] {
            if (completion) completion(result);
        },
        Qt::QueuedConnection);
}

// Trimmed, and cut on a character boundary with "…" when longer than limit bytes.
std::string trimmedWithin(std::string_view text, std::size_t limit) {
    auto kept = trimmed(text);
    if (kept.size() <= limit) return kept;
    return std::string(PlainText::prefix(kept, limit - 3)) + "…";
}

}  // namespace

const QUrl& address() {
    static const QUrl url = ServiceAddress::endpoint(path);
    return url;
}

QNetworkAccessManager& session() {
    // Owned by the application object, so that it ends with the event loop it serves.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) shared = new QNetworkAccessManager(QCoreApplication::instance());
    return *shared;
}

std::string trimmed(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

Json body(Category category, std::string_view message, std::string_view email, const std::optional<Json>& diagnostics,
          const std::string& installID, const Context& context) {
    const auto bundle = context.bundleInfo();
    const auto machine = context.machineInfo();
    return {{"install", installID},
            {"version", bundle.version()},
            {"build", bundle.build()},
            {"sha", bundle.commit()},
            {"model", machine.model},
            {"chip", machine.chip},
            {"macos", machine.macOS},
            {"lang", L10n::current()},
            {"category", std::string(category.id())},
            {"message", trimmedWithin(message, messageLimit)},
            {"email", trimmedWithin(email, emailLimit)},
            {"diagnostics", diagnostics ? *diagnostics : Json(nullptr)}};
}

SendResult outcome(int status, std::string_view answer) {
    if (status == 201) {
        const auto object = JsonRead::parse(answer);
        if (object && object->is_object()) {
            if (const auto found = object->find("id"); found != object->end() && found->is_string()) {
                return SendResult::success(found->get<std::string>());
            }
        }
        return SendResult::failure(ReportError::invalid);
    }
    if (status == 429) return SendResult::failure(ReportError::tooMany);
    if (status >= 500) return SendResult::failure(ReportError::server);
    return SendResult::failure(ReportError::invalid);
}

void send(Category category, std::string_view message, std::string_view email, std::optional<Json> diagnostics,
          const std::string& installID, Completion completion, const Context& context) {
    const bool withDiagnostics = diagnostics.has_value();
    // Diagnostics are the application's own and small; what is larger was not made here.
    if (diagnostics) {
        std::string dumped;
        try {
            dumped = diagnostics->dump();
        } catch (const Json::type_error&) {
        }
        if (dumped.empty() || dumped.size() > diagnosticsLimit)
            return finishLater(std::move(completion), SendResult::failure(ReportError::invalid));
    }
    const auto json = body(category, message, email, diagnostics, installID, context);
    std::string bytes;
    if (!JsonValidity::document(json))
        return finishLater(std::move(completion), SendResult::failure(ReportError::invalid));
    try {
        bytes = json.dump();
    } catch (const Json::type_error&) {
        // A text that is not UTF-8.
        return finishLater(std::move(completion), SendResult::failure(ReportError::invalid));
    }

    BoundedTransfer::Bounds bounds;
    bounds.maxBytes = answerLimit;
    bounds.silence = timeout;
    bounds.allowance = context.deadline.count() > 0 ? context.deadline : deadline;
    // The answer is taken as it comes: a redirect is an answer (invalid),
    // never a second sending of the report somewhere else.
    bounds.followRedirects = false;
    auto request = BoundedTransfer::request(context.reportAddress(), bounds);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    Telemetry* telemetry = &context.recorder();
    auto answer = std::make_shared<QByteArray>();
    const auto payload = QByteArray::fromStdString(bytes);
    // The transfer belongs to the process-wide session, not to the caller:
    // the report goes out and its event is recorded whoever is still waiting.
    BoundedTransfer::start(
        session(), request, &payload, bounds, &session(),
        [answer](const QByteArray& piece) {
            answer->append(piece);
            return true;
        },
        [answer, telemetry, category, withDiagnostics,
         completion = std::move(completion)](BoundedTransfer::Outcome done) {
            using BoundedTransfer::Failure;
            auto result = SendResult::failure(ReportError::network);
            if (done.failure == Failure::tooLarge || done.failure == Failure::compressed) {
                // An answer came, but not one the service gives.
                result = SendResult::failure(ReportError::invalid);
            } else if (done.failure == Failure::none) {
                result = outcome(done.status,
                                 std::string_view(answer->constData(), static_cast<std::size_t>(answer->size())));
            }
            if (result.ok()) telemetry->event(TelemetryEvent::report(std::string(category.id()), withDiagnostics));
            if (completion) completion(std::move(result));
        });
}

}  // namespace Reporter

}  // namespace morvane
