#pragma once
// Usage events, recorded from any thread without waiting and uploaded in
// batches to the web service when the user agreed. The last 50 events are
// kept for problem reports whether or not uploads are allowed. Nothing is
// written to disk. Every field lives on the telemetry's own serial queue; the
// upload completions return to it.

#include <QUrl>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/support/SerialQueue.h"
#include "Quellis/identity/MachineInfo.h"
#include "Quellis/support/Clock.h"
#include "platform/json/Json.h"

class QNetworkAccessManager;
class QTimer;

namespace morvane {

class Telemetry {
public:
    static constexpr std::size_t queueLimit = 200;
    static constexpr std::size_t recentLimit = 50;
    static constexpr std::size_t batchLimit = 100;
    // An answer larger than this is no answer of the service's.
    static constexpr std::int64_t answerLimit = 64 * 1024;
    static constexpr std::string_view path = "/api/fan-control/telemetry";

    struct Options {
        QUrl endpoint;
        const Clock* clock = &Clock::system();
        std::function<BundleInfo()> bundle = [] { return BundleInfo::main(); };
        // What the batches say about the machine.
        std::function<MachineInfo()> machine = [] { return MachineInfo{}; };
        // Replaced by "~" in every text of an event.
        std::filesystem::path home;
        std::chrono::milliseconds firstFlush{30'000};
        std::chrono::milliseconds flushInterval{600'000};
        std::chrono::milliseconds requestTimeout{20'000};
        // The whole answer arrives within this.
        std::chrono::milliseconds requestDeadline{60'000};

        // The service's telemetry path, the wall clock and the user's home.
        static Options standard();
    };

    // The process-wide instance, made on first use and kept to the end.
    static Telemetry& shared();

    explicit Telemetry(Options options);
    ~Telemetry();
    Telemetry(const Telemetry&) = delete;
    Telemetry& operator=(const Telemetry&) = delete;

    // Uploads allowed or not, and the install identifier to send. Turning
    // uploads off forgets what was queued. The first call starts the periodic
    // flush.
    void configure(bool enabled, std::string installID);
    // Records one event; returns at once.
    void event(std::string type, Json data = Json::object());
    void event(TelemetryEvent event) { this->event(std::move(event.type), std::move(event.data)); }

    // Uploads what is queued and waits until that upload ends, or until the
    // timeout passed; true when it ended in time. Never call it on the
    // telemetry queue.
    bool flushAndWait(std::chrono::duration<double> timeout);

    // The last 50 event records ({"t", "type", "data"}), oldest first.
    std::vector<Json> recentEvents() const;
    // The records waiting for upload, oldest first.
    std::vector<Json> queuedEvents() const;

private:
    struct Record {
        std::uint64_t sequence;
        Json json;
    };

    void flushLocked();
    void signalWaiters();
    // Removes the records up to and including sequence from the front.
    void dropThrough(std::uint64_t sequence);
    Json body(const std::vector<Json>& batch) const;

    Options options_;
    // Queue-owned state.
    std::deque<Record> events_;
    bool enabled_ = false;
    std::string installID_;
    QTimer* timer_ = nullptr;
    std::deque<Json> recent_;
    bool inFlight_ = false;
    std::vector<std::shared_ptr<std::binary_semaphore>> waiters_;
    std::uint64_t nextSequence_ = 0;
    QNetworkAccessManager* network_ = nullptr;
    // Last, so that it stops first and no work touches the fields after them.
    mutable SerialQueue queue_{"dev.morvane.fancontrol.telemetry"};
};

}  // namespace morvane
