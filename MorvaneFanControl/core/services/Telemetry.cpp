#include "MorvaneFanControl/core/services/Telemetry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cmath>

#include "MorvaneFanControl/core/network/BoundedTransfer.h"
#include "MorvaneFanControl/core/support/HomeRedaction.h"
#include "MorvaneFanControl/core/support/ServiceAddress.h"
#include "MorvaneFanControl/core/support/UserFolders.h"
#include "Quellis/support/IsoDate.h"

namespace morvane {

namespace {

// JSON carries no NaN or infinity; a record holding one cannot be sent.
bool representable(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object()) {
        for (const auto& element : value) {
            if (!representable(element)) return false;
        }
    }
    return true;
}

// An answer that settles the batch: accepted, or refused for good. Rate
// limits, server errors and no answer at all keep it for the next flush.
bool settles(int status) { return status >= 200 && status <= 499 && status != 429; }

}  // namespace

Telemetry::Options Telemetry::Options::standard() {
    Options options;
    options.endpoint = ServiceAddress::endpoint(path);
    options.home = UserFolders::home();
    options.machine = [] { return MachineInfo::current(); };
    return options;
}

Telemetry& Telemetry::shared() {
    // Never destroyed: events may still be recorded while the process ends.
    static auto* instance = new Telemetry(Options::standard());
    return *instance;
}

Telemetry::Telemetry(Options options) : options_(std::move(options)) {}

Telemetry::~Telemetry() {
    queue_.sync([this] {
        delete timer_;
        timer_ = nullptr;
        if (network_) {
            // Aborting finishes the replies at once; their handlers see no network.
            auto* network = network_;
            network_ = nullptr;
            delete network;
        }
        signalWaiters();
    });
}

void Telemetry::configure(bool enabled, std::string installID) {
    queue_.async([this, enabled, installID = std::move(installID)]() mutable {
        enabled_ = enabled;
        installID_ = std::move(installID);
        if (!enabled_) events_.clear();
        if (timer_) return;
        timer_ = new QTimer(queue_.context());
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, queue_.context(), [this] {
            // The first fire comes sooner; from then on the regular interval.
            if (timer_->interval() != static_cast<int>(options_.flushInterval.count())) {
                timer_->setInterval(options_.flushInterval);
            }
            flushLocked();
        });
        timer_->start(options_.firstFlush);
    });
}

void Telemetry::event(std::string type, Json data) {
    auto stamp = IsoDate::format(options_.clock->now());
    queue_.async([this, stamp = std::move(stamp), type = std::move(type), data = std::move(data)]() mutable {
        if (!data.is_object()) data = Json::object();
        HomeRedaction::redact(data, options_.home.string());
        Json record = {{"t", std::move(stamp)}, {"type", std::move(type)}, {"data", std::move(data)}};
        recent_.push_back(record);
        while (recent_.size() > recentLimit) recent_.pop_front();
        if (!enabled_) return;
        events_.push_back(Record{nextSequence_++, std::move(record)});
        while (events_.size() > queueLimit) events_.pop_front();
    });
}

bool Telemetry::flushAndWait(std::chrono::duration<double> timeout) {
    auto done = std::make_shared<std::binary_semaphore>(0);
    queue_.async([this, done] {
        waiters_.push_back(done);
        // A running upload signals its waiters when it ends.
        if (inFlight_) return;
        flushLocked();
        if (!inFlight_) signalWaiters();
    });
    return done->try_acquire_for(timeout);
}

std::vector<Json> Telemetry::recentEvents() const {
    return queue_.sync([this] { return std::vector<Json>(recent_.begin(), recent_.end()); });
}

std::vector<Json> Telemetry::queuedEvents() const {
    return queue_.sync([this] {
        std::vector<Json> records;
        for (const auto& record : events_) records.push_back(record.json);
        return records;
    });
}

Json Telemetry::body(const std::vector<Json>& batch) const {
    const auto bundle = options_.bundle();
    const auto machine = options_.machine();
    return {
        {"install", installID_},  {"version", bundle.version()}, {"build", bundle.build()}, {"sha", bundle.commit()},
        {"model", machine.model}, {"chip", machine.chip},        {"macos", machine.macOS},  {"events", batch}};
}

void Telemetry::flushLocked() {
    if (!enabled_ || events_.empty() || inFlight_) return;
    const auto count = std::min(batchLimit, events_.size());
    std::vector<Json> batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i) batch.push_back(events_[i].json);
    // Records are told apart by sequence, so that records the cap pushes out
    // meanwhile do not make the upload remove newer ones that were never sent.
    const auto last = events_[count - 1].sequence;

    // A batch that JSON cannot carry (a non-finite number, text that is not
    // UTF-8) is dropped rather than sent again and again.
    std::string bytes;
    try {
        const auto json = body(batch);
        if (!representable(json)) throw EncodeError("a number that JSON cannot carry");
        bytes = json.dump();
    } catch (const EncodeError&) {
        dropThrough(last);
        return;
    } catch (const nlohmann::json::exception&) {
        dropThrough(last);
        return;
    }

    if (!network_) network_ = new QNetworkAccessManager(queue_.context());
    BoundedTransfer::Bounds bounds;
    // The answer is only looked at for its status; its body is read and dropped.
    bounds.maxBytes = answerLimit;
    bounds.silence = options_.requestTimeout;
    bounds.allowance = options_.requestDeadline;
    bounds.followRedirects = false;
    auto request = BoundedTransfer::request(options_.endpoint, bounds);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    inFlight_ = true;
    const auto payload = QByteArray::fromStdString(bytes);
    BoundedTransfer::start(*network_, request, &payload, bounds, queue_.context(), nullptr,
                           [this, last](BoundedTransfer::Outcome outcome) {
                               if (!network_) return;  // shutting down
                               inFlight_ = false;
                               // An answer that broke off, or came too large or compressed, is no answer.
                               if (outcome.failure == BoundedTransfer::Failure::none && settles(outcome.status))
                                   dropThrough(last);
                               signalWaiters();
                           });
}

void Telemetry::dropThrough(std::uint64_t sequence) {
    while (!events_.empty() && events_.front().sequence <= sequence) events_.pop_front();
}

void Telemetry::signalWaiters() {
    for (auto& waiter : waiters_) waiter->release();
    waiters_.clear();
}

}  // namespace morvane
