#pragma once
// A model on an in-process simulated machine, with a hand-set clock, a
// scheduler the test moves, a private settings file and user defaults, a
// telemetry that uploads nothing, a recording notification centre, and a
// helper that answers in the process and records what it was asked.

#include <stdlib.h>

#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/protocol/HelperCoding.h"
#include "Quellis/protocol/HelperInfo.h"
#include "simmac/InProcessMachine.h"
#include "tests/core/MainLoop.h"
#include "tests/support/ManualClock.h"

namespace morvane::modeltest {

// Runs the due calls when the test moves its time.
class ManualScheduler final : public Scheduler {
public:
    struct Pending {
        Seconds at;
        std::function<void()> work;
        bool cancelled = false;
    };
    class Handle final : public Call {
    public:
        explicit Handle(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
        ~Handle() override { pending_->cancelled = true; }

    private:
        std::shared_ptr<Pending> pending_;
    };

    std::unique_ptr<Call> after(Seconds delay, std::function<void()> work) override {
        auto pending = std::make_shared<Pending>(Pending{now_ + delay, std::move(work)});
        pending_.push_back(pending);
        return std::make_unique<Handle>(pending);
    }
    void advance(Seconds by) {
        now_ += by;
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& pending : due) {
            if (pending->cancelled) continue;
            if (pending->at <= now_) {
                pending->work();
            } else {
                pending_.push_back(pending);
            }
        }
    }
    std::size_t waiting() const {
        std::size_t count = 0;
        for (const auto& pending : pending_) count += pending->cancelled ? 0 : 1;
        return count;
    }

private:
    Seconds now_{0};
    std::vector<std::shared_ptr<Pending>> pending_;
};

// Tick timers that fire only when the test says so, on the queue they were
// made for, as the real ones do.
class ManualTicks {
public:
    class Timer final : public TickTimer {
    public:
        Timer(ManualTicks& owner, SerialQueue& queue, double interval, std::function<void()> fire)
            : owner_(owner), queue_(queue), interval_(interval), fire_(std::move(fire)) {
            owner_.current_ = this;
            ++owner_.made_;
        }
        ~Timer() override {
            if (owner_.current_ == this) owner_.current_ = nullptr;
        }
        double interval() const override { return interval_; }
        Qt::TimerType timerType() const override { return Qt::CoarseTimer; }
        SerialQueue& queue() const { return queue_; }
        // Runs one fire on the queue and waits for it.
        void fire() const { queue_.sync(fire_); }

    private:
        ManualTicks& owner_;
        SerialQueue& queue_;
        double interval_;
        std::function<void()> fire_;
    };

    TickTimer::Factory factory() {
        return [this](SerialQueue& queue, double interval, std::function<void()> fire) {
            return std::make_unique<Timer>(*this, queue, interval, std::move(fire));
        };
    }
    // The timer the model holds now; none once it dropped it.
    const Timer* current() const { return current_; }
    // How many timers were made so far.
    int made() const { return made_; }

private:
    const Timer* current_ = nullptr;
    int made_ = 0;
};

// The helper's side of the connection, in this process.
class FakeHelper {
public:
    struct Call {
        std::string operation;
        std::string payload;
    };

    // A helper that never answers keeps every call waiting.
    bool answers = true;
    std::string version = std::string(HelperInfo::version);
    HelperStatus status;
    // The reply to every apply while set: refused, the held fans stay as they were.
    std::optional<std::string> applyError;

    std::shared_ptr<HelperConnection> connect();

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The targets of every apply, in order.
    std::vector<std::vector<FanTarget>> applied() const;
    std::size_t count(std::string_view operation) const;
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    friend class FakeConnection;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

class FakeConnection final : public HelperConnection {
public:
    explicit FakeConnection(FakeHelper& helper) : helper_(helper) {}
    void setInvalidationHandler(Failure) override {}
    void resume() override {}
    void invalidate() override {}
    void send(std::string_view operation, std::string payload, Reply reply, Failure) override {
        {
            std::lock_guard lock(helper_.mutex_);
            helper_.calls_.push_back({std::string(operation), payload});
        }
        if (!helper_.answers) return;
        if (operation == FanHelperProtocol::helloSelector) return reply(helper_.version);
        if (operation == FanHelperProtocol::statusSelector) {
            std::lock_guard lock(helper_.mutex_);
            return reply(HelperCoding::encodeStatus(helper_.status));
        }
        // Like the helper: the fans with a speed are held, the others given back.
        {
            std::lock_guard lock(helper_.mutex_);
            if (operation == FanHelperProtocol::applySelector && helper_.applyError) return reply(*helper_.applyError);
            auto& held = helper_.status.manualFans;
            if (operation == FanHelperProtocol::releaseAllSelector) held.clear();
            if (operation == FanHelperProtocol::applySelector) {
                held.clear();
                for (const auto& target : Json::parse(payload).get<std::vector<FanTarget>>()) {
                    if (target.rpm) held.push_back(target.fan);
                }
            }
        }
        reply(std::nullopt);
    }

private:
    FakeHelper& helper_;
};

inline std::shared_ptr<HelperConnection> FakeHelper::connect() { return std::make_shared<FakeConnection>(*this); }

inline std::vector<std::vector<FanTarget>> FakeHelper::applied() const {
    std::vector<std::vector<FanTarget>> result;
    for (const auto& call : calls()) {
        if (call.operation == FanHelperProtocol::applySelector) {
            result.push_back(Json::parse(call.payload).get<std::vector<FanTarget>>());
        }
    }
    return result;
}

inline std::size_t FakeHelper::count(std::string_view operation) const {
    std::size_t n = 0;
    for (const auto& call : calls()) n += call.operation == operation ? 1 : 0;
    return n;
}

// Notifications as the centre received them.
class RecordingCenter final : public NotificationCenter {
public:
    struct Notice {
        std::string identifier, title, body;
    };
    void add(const std::string& identifier, const std::string& title, const std::string& body) override {
        notices.push_back({identifier, title, body});
    }
    void requestAuthorization(std::function<void(bool)> answer) override {
        ++requests;
        answer(grant);
    }
    std::vector<Notice> notices;
    int requests = 0;
    bool grant = true;
};

// Everything a model under test lives in; made before the model, gone after it.
class ModelWorld {
public:
    // An empty machine name: no machine answers, so the SMC cannot be opened.
    explicit ModelWorld(const std::string& machine = "two-fan-laptop") {
        if (!machine.empty()) machine_ = std::make_unique<simmac::InProcessMachine>(machine);
        // Nothing of a machine that may run on this computer is found.
        ::setenv("SIMMAC_ROOT", root().c_str(), 1);
        std::filesystem::create_directories(root() / "Library/PrivilegedHelperTools");
        setHelperInstalled(true);
        Telemetry::Options options;
        options.clock = &clock;
        options.firstFlush = std::chrono::hours(1);
        telemetry = std::make_unique<Telemetry>(options);
        center = std::make_shared<RecordingCenter>();
        notifier =
            std::make_unique<Notifier>(center, clock, std::make_unique<UserDefaults>(defaultsFile()), *telemetry);
    }

    std::filesystem::path root() const { return dir_.path().toStdString(); }
    std::filesystem::path settingsFile() const { return root() / "settings.json"; }
    std::filesystem::path defaultsFile() const { return root() / "defaults.json"; }
    void setHelperInstalled(bool installed) {
        const auto file = root() / "Library/PrivilegedHelperTools/dev.morvane.fancontrol.helper";
        if (installed) {
            std::ofstream(file) << "#!/bin/sh\n";
        } else {
            std::filesystem::remove(file);
        }
    }
    void writeSettings(const Settings& settings) { std::ofstream(settingsFile()) << SettingsStore::encode(settings); }

    AppModel::Services services() {
        AppModel::Services services;
        services.clock = &clock;
        services.scheduler = &scheduler;
        services.settingsFile = settingsFile();
        services.userDefaults = defaultsFile();
        services.bundle = [this] { return bundle; };
        services.telemetry = telemetry.get();
        services.notifier = notifier.get();
        HelperClient::Options helperOptions;
        helperOptions.machineRoot = root();
        helperOptions.connect = [this] { return helper.connect(); };
        helperOptions.record = [this](TelemetryEvent event) { telemetry->event(std::move(event)); };
        helperOptions.releaseWait = releaseWait;
        services.helper = std::make_shared<HelperClient>(helperOptions);
        Updater::Options updaterOptions;
        updaterOptions.clock = &clock;
        updaterOptions.userDefaults = defaultsFile();
        updaterOptions.telemetry = telemetry.get();
        services.updater = std::make_shared<Updater>(updaterOptions);
        services.systemWatchers = false;
        services.tickTimers = ticks.factory();
        return services;
    }

    // The events recorded so far of one type, oldest first.
    std::vector<Json> events(std::string_view type) const {
        std::vector<Json> result;
        for (const auto& record : telemetry->recentEvents()) {
            if (record.value("type", "") == type) result.push_back(record["data"]);
        }
        return result;
    }

    testsupport::ManualClock clock;
    ManualScheduler scheduler;
    ManualTicks ticks;
    FakeHelper helper;
    // How long stopping waits for the helper's answer.
    std::chrono::milliseconds releaseWait = std::chrono::minutes(1);
    BundleInfo bundle{Json{{"CFBundleVersion", "57"}}};
    std::unique_ptr<Telemetry> telemetry;
    std::shared_ptr<RecordingCenter> center;
    std::unique_ptr<Notifier> notifier;

    ~ModelWorld() { ::unsetenv("SIMMAC_ROOT"); }

    // The machine goes away (its SMC service ended) and comes back.
    void machineGone() { iokit::useInProcess(nullptr, nullptr); }
    void machineBack() { iokit::useInProcess(machine_.get(), machine_.get()); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<simmac::InProcessMachine> machine_;
};

// Counts a model's announcements.
class Announcements {
public:
    explicit Announcements(const AppModel& model) {
        QObject::connect(&model, &AppModel::willChange, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }
    void clear() { count_ = 0; }

private:
    QObject context_;
    int count_ = 0;
};

// Starts the model and waits for its first reading.
inline bool startAndRead(AppModel& model) {
    model.start();
    return spinUntil([&] { return !model.history().empty(); });
}

// One more reading, dated by the clock as it stands: the read runs on the
// read queue, then its result is delivered on the main loop.
inline void tickAndRead(AppModel& model) {
    model.tick();
    model.readQueue().sync([] {});
    QCoreApplication::sendPostedEvents();
}

}  // namespace morvane::modeltest
