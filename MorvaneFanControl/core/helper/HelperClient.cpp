/*
 * Drives the privileged helper from the main thread. proxy opens a connection lazily and tags it
 * with a serial. check tests that the helper is installed and asks its version, while send,
 * heartbeat and the release calls go through proxies on the held connection. Replies and errors
 * arrive on the connection queue and hop to the main thread before publish changes any field. A
 * lost connection or an unreachable helper schedules another check, the latter with a doubling
 * back-off; the serial keeps a late end of an old connection from dropping a newer one.
 */
#include "MorvaneFanControl/core/helper/HelperClient.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <semaphore>
#include <system_error>

#include "MorvaneFanControl/core/helper/ConnectionQueue.h"
#include "MorvaneFanControl/core/helper/RemoteHelper.h"
#include "MorvaneFanControl/core/helper/XpcHelperConnection.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/protocol/HelperCoding.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/Bundle.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/xpc/ServiceSocket.h"

namespace morvane {

namespace {

// relative_path strips the leading root, because appending an absolute path would replace root;
// for root "/sim" and "/a/b" the result is "/sim/a/b".
std::filesystem::path below(const std::filesystem::path& root, std::string_view systemPath) {
    return root / std::filesystem::path(systemPath).relative_path();
}

// The reply cut at ":" at most twice; an empty piece is left out and is no cut.
// The third piece is the whole rest, colons and all.
std::vector<std::string_view> pieces(std::string_view reply) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t end = 0; end < reply.size(); ++end) {
        if (reply[end] != ':') continue;
        // Leading or repeated colons add no piece: "::bad" gives only "bad".
        const bool appended = end > start;
        if (appended) result.push_back(reply.substr(start, end - start));
        start = end + 1;
        // Stops after the second piece, so "set:1:a:b" gives "set", "1" and "a:b".
        if (appended && result.size() == 2) break;
    }
    // A trailing colon leaves start at the end, so no empty last piece is added.
    if (start < reply.size()) result.push_back(reply.substr(start));
    return result;
}

}  // namespace

HelperClient::HelperClient(QObject* parent) : HelperClient(Options{}, parent) {}

HelperClient::HelperClient(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    // Every empty seam gets its real default here, so later code calls each option without
    // checking for emptiness.
    if (options_.machineRoot.empty()) options_.machineRoot = SystemPaths::root();
    if (!options_.connect) {
        // The connection's thread starts with the first connection.
        options_.connect = [this, socket = xpc::servicePath(options_.machineRoot, HelperInfo::machService)] {
            if (!queue_) queue_ = std::make_unique<ConnectionQueue>();
            return std::make_shared<XpcHelperConnection>(*queue_, socket);
        };
    }
    if (!options_.runAppleScript) {
        options_.runAppleScript = [](std::string_view source) { return admin::runAppleScript(source); };
    }
    if (!options_.installerScript) {
        options_.installerScript = [] { return Bundle::ownResource(installerName, installerExtension); };
    }
    if (!options_.record) {
        options_.record = [](TelemetryEvent event) { Telemetry::shared().event(std::move(event)); };
    }
    if (!options_.after) {
        options_.after = [](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
        };
    }
}

HelperClient::~HelperClient() {
    // The connection ends on its own thread before that thread stops.
    if (connection_) connection_->invalidate();
    // queue_ goes after the connection, since the connection runs on its loop.
    connection_.reset();
    queue_.reset();
}

std::shared_ptr<FanHelperProtocol> HelperClient::proxy(ErrorHandler errorHandler) {
    if (!connection_) {
        auto connection = options_.connect();
        // A failed connect yields no proxy; callers then send nothing, and no error handler ever
        // runs.
        if (!connection) return nullptr;
        const std::uint64_t serial = ++connectionSerial_;
        // Only the end of the connection still held forgets it: an older one's
        // end that arrives late leaves a newer one alone.
        connection->setInvalidationHandler(MainThread::bind(this, [serial](HelperClient& client, const std::string&) {
            if (client.connection_ && client.connectionSerial_ == serial) client.connection_.reset();
        }));
        connection->resume();
        connection_ = std::move(connection);
    }
    // Each proxy's error handler carries the serial of the connection it was made on, so
    // lostConnection can tell an old connection's failure from the current one's.
    const std::uint64_t serial = connectionSerial_;
    return std::make_shared<RemoteHelper>(connection_, [serial, errorHandler = std::move(errorHandler)](
                                                           const std::string& error) { errorHandler(serial, error); });
}

void HelperClient::check() {
    std::error_code ignored;
    // The error code keeps exists from throwing; an error counts as a missing helper.
    if (!std::filesystem::exists(below(options_.machineRoot, HelperInfo::installedPath), ignored)) {
        publish(state_, State::missing());
        return;
    }
    // Failing to reach the helper publishes the failed state and schedules a back-off recheck
    // through unreachable.
    auto helper = proxy([hop = MainThread::to(this)](std::uint64_t, const std::string& error) {
        hop([error](HelperClient& client) {
            client.publish(client.state_, State::failed(L10n::text("helper.noConnection", {{"error", error}})));
            client.unreachable();
        });
    });
    // No connection could be opened: the state stays as it was and no recheck is scheduled.
    if (!helper) return;
    helper->hello([hop = MainThread::to(this)](std::string version) {
        hop([version = std::move(version)](HelperClient& client) {
            // An answer resets the back-off, so the next run of failures waits recheckAfterLoss
            // first.
            client.failedChecks_ = 0;
            // Older but compatible still counts as ready and records its version; incompatible
            // publishes outdated and clears olderVersion.
            switch (HelperInfo::compatibility(version)) {
                case HelperInfo::Compatibility::current:
                    client.publish(client.state_, State::ready());
                    client.publish(client.olderVersion_, std::optional<std::string>());
                    break;
                case HelperInfo::Compatibility::older:
                    client.publish(client.state_, State::ready());
                    client.publish(client.olderVersion_, std::optional<std::string>(version));
                    break;
                case HelperInfo::Compatibility::incompatible:
                    client.publish(client.state_, State::outdated(version));
                    client.publish(client.olderVersion_, std::optional<std::string>());
                    break;
            }
        });
    });
}

HelperClient::ErrorHandler HelperClient::lostConnectionHandler() {
    return [hop = MainThread::to(this)](std::uint64_t connection, const std::string& error) {
        hop([connection, error](HelperClient& client) { client.lostConnection(connection, error); });
    };
}

void HelperClient::requestStatus(FanHelperProtocol& helper) {
    // The shared LastReply is captured so the comparison can run on the connection queue without
    // touching the client.
    helper.status([hop = MainThread::to(this), last = lastStatusReply_](std::string data) {
        // The same bytes as the reply that went to the main thread last decode
        // to the status published already: the hop would change nothing.
        if (!last->changes(data)) return;
        hop([data = std::move(data)](HelperClient& client) {
            std::optional<HelperStatus> status;
            // A reply that fails to decode sets no status, which setStatus publishes only when a
            // status was held.
            try {
                status = HelperCoding::decodeStatus(data);
            } catch (const DecodeError&) {
                // A reply that does not decode leaves no status.
            }
            client.setStatus(std::move(status));
        });
    });
}

void HelperClient::send(const std::vector<FanTarget>& targets, std::function<void(bool applied)> applied) {
    // Unless ready, nothing is sent and applied is never called.
    if (!state_.isReady()) return;
    std::string data;
    try {
        data = HelperCoding::encodeTargets(targets);
    } catch (const EncodeError&) {
        // Targets that cannot be encoded report false at once and nothing is sent.
        if (applied) applied(false);
        return;
    }
    auto helper = proxy(lostConnectionHandler());
    // Without a connection applied is never called.
    if (!helper) return;
    helper->apply(std::move(data),
                  [hop = MainThread::to(this), applied = std::move(applied)](std::optional<std::string> reply) mutable {
                      hop([reply = std::move(reply), applied = std::move(applied)](HelperClient& client) {
                          // A reply string means the helper refused: it becomes the described
                          // lastError and applied gets false. No reply clears lastError and
                          // applied gets true.
                          client.setLastError(reply ? std::optional<std::string>(describe(*reply)) : std::nullopt);
                          if (applied) applied(!reply);
                      });
                  });
    // Right behind the apply, without waiting for its reply.
    requestStatus(*helper);
}

void HelperClient::heartbeat() {
    if (!state_.isReady()) return;
    if (auto helper = proxy(lostConnectionHandler())) requestStatus(*helper);
}

void HelperClient::releaseAll() {
    if (!state_.isReady()) return;
    // Fire and forget: errors and the reply are both ignored.
    if (auto helper = proxy([](std::uint64_t, const std::string&) {})) helper->releaseAll([] {});
}

bool HelperClient::releaseAllAndWait() {
    if (!state_.isReady()) return false;
    // Signalled on the connection queue by the reply or the error, whichever
    // comes; it outlives this call when neither comes in time.
    auto answered = std::make_shared<std::counting_semaphore<2>>(0);
    if (auto helper = proxy([answered](std::uint64_t, const std::string&) { answered->release(); })) {
        helper->releaseAll([answered] { answered->release(); });
    }
    // Without a proxy nothing releases it, so this waits the full releaseWait and returns false.
    return answered->try_acquire_for(options_.releaseWait);
}

void HelperClient::lostConnection(std::uint64_t connection, const std::string& error) {
    // Forgotten, not invalidated; the next request opens a new one. A failure
    // on an older connection leaves the one held now alone.
    if (connection_ && connectionSerial_ == connection) connection_.reset();
    // Even a failure from an older connection publishes failed and schedules a check after
    // recheckAfterLoss, without the back-off.
    publish(state_, State::failed(L10n::text("helper.notResponding")));
    options_.record(TelemetryEvent::helperError(error));
    // The QPointer drops the recheck when the client is destroyed before the timer fires.
    options_.after(recheckAfterLoss, [client = QPointer<HelperClient>(this)] {
        if (client) client->check();
    });
}

std::chrono::milliseconds HelperClient::recheckAfterFailures(int failures) {
    auto wait = recheckAfterLoss;
    // Doubles per failure beyond the first, then caps: 1 gives 5000 ms, 2 gives 10000, 3 gives
    // 20000, and 4 reaches 40000, cut to 30000. Zero or fewer gives 5000.
    for (int i = 1; i < failures && wait < longestRecheck; ++i) wait *= 2;
    return std::min(wait, longestRecheck);
}

void HelperClient::unreachable() {
    // One check waits at a time, however many messages failed meanwhile.
    if (recheckScheduled_) return;
    recheckScheduled_ = true;
    // Counted before the wait is worked out, so the first unreachable check waits 5000 ms.
    ++failedChecks_;
    options_.after(recheckAfterFailures(failedChecks_), [client = QPointer<HelperClient>(this)] {
        if (!client) return;
        // Cleared before check runs, so a failure in that check can schedule the next one.
        client->recheckScheduled_ = false;
        client->check();
    });
}

std::string HelperClient::describe(std::string_view reply) {
    const auto parts = pieces(reply);
    // An empty reply or one of colons only has no pieces and is returned unchanged.
    if (parts.empty()) return std::string(reply);
    // For "fuse:97" the temp is "97"; a bare "fuse" shows "?".
    if (parts[0] == "fuse") return L10n::text("helper.error.fuse", {{"temp", parts.size() > 1 ? parts[1] : "?"}});
    if (parts[0] == "set") {
        return L10n::text("helper.error.set",
                          {{"fan", parts.size() > 1 ? parts[1] : "?"}, {"error", parts.size() > 2 ? parts[2] : ""}});
    }
    if (parts[0] == "bad") return L10n::text("helper.error.bad");
    // An unknown code is shown as the raw reply.
    return std::string(reply);
}

void HelperClient::setLastError(std::optional<std::string> error) {
    // Equal values publish nothing, so no willChange and changed pair fires.
    if (error == lastError_) return;
    publish(lastError_, std::move(error));
}

void HelperClient::setStatus(std::optional<HelperStatus> status) {
    if (status == status_) return;
    publish(status_, std::move(status));
}

}  // namespace morvane
