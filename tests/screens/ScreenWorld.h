#pragma once
// What the screen tests stand on: a model with a private settings file (or a
// preview model with its sample data), a helper client on fake connections
// whose state the test sets, and small helpers to find widgets by name.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/protocol/HelperCoding.h"
#include "Quellis/protocol/HelperInfo.h"
#include "tests/core/MainLoop.h"
#include "tests/core/helper/HelperClientFixture.h"

namespace morvane::screentest {

using helpertest::FakeConnection;

class ScreenWorld {
public:
    explicit ScreenWorld(bool preview = false) {
        L10n::set("en");
        helper = std::make_shared<HelperClient>(helperOptions());
        updater = std::make_shared<Updater>();
        AppModel::Services services;
        services.settingsFile = path("settings.json");
        services.userDefaults = path("defaults.json");
        services.helper = helper;
        services.updater = updater;
        services.systemWatchers = false;
        model = std::make_unique<AppModel>(preview, services);
        L10n::set("en");
    }
    ~ScreenWorld() {
        releaseInstaller();
        // An installer run calls this world's runner on a pool thread, which
        // may not even have started yet: it ends before the world goes.
        spinUntil([this] { return !helper->installing(); });
        model.reset();
        drain();
        L10n::set(std::nullopt);
    }

    std::filesystem::path path(const std::string& name) const {
        return std::filesystem::path(folder.path().toStdString()) / name;
    }

    // The helper is missing, ready (with an optional status) or its installer runs.
    void helperMissing() {
        installHelper(false);
        helper->check();
        drain();
    }
    void helperReady(std::optional<HelperStatus> status = std::nullopt) {
        installHelper(true);
        helper->check();
        connections.back()->answer(FanHelperProtocol::helloSelector, std::string(HelperInfo::version));
        drain();
        if (status) {
            connections.back()->answers[std::string(FanHelperProtocol::statusSelector)] =
                HelperCoding::encodeStatus(*status);
            helper->heartbeat();
            drain();
        }
    }
    // The helper is installed but its connection fails with error.
    void helperFailed(const std::string& error) {
        installHelper(true);
        helper->check();
        connections.back()->fail(FanHelperProtocol::helloSelector, error);
        drain();
    }
    // Starts the installer, which runs until releaseInstaller().
    void installerRunning() {
        helper->run({});
        drain();
    }
    void releaseInstaller() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }

    static void drain() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    QTemporaryDir folder;
    std::vector<std::shared_ptr<FakeConnection>> connections;
    std::shared_ptr<HelperClient> helper;
    std::shared_ptr<Updater> updater;
    std::unique_ptr<AppModel> model;

private:
    HelperClient::Options helperOptions() {
        HelperClient::Options options;
        options.machineRoot = path("machine");
        options.connect = [this] {
            connections.push_back(std::make_shared<FakeConnection>());
            return connections.back();
        };
        options.runAppleScript = [this](std::string_view) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return released_; });
            return admin::Result{true, ""};
        };
        options.installerScript = [this] { return std::optional(path("install-helper.sh")); };
        options.record = [](TelemetryEvent) {};
        options.after = [](std::chrono::milliseconds, std::function<void()>) {};
        return options;
    }
    void installHelper(bool installed) {
        const auto file = path("machine") / std::filesystem::path(HelperInfo::installedPath).relative_path();
        if (installed) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "helper";
        } else {
            std::filesystem::remove(file);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

template <class T = QWidget>
T* find(const QWidget& root, const QString& name) {
    T* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

inline std::string text(const QWidget& root, const QString& name) {
    if (auto* label = root.findChild<QLabel*>(name)) return label->text().toStdString();
    if (auto* button = root.findChild<QAbstractButton*>(name)) return button->text().toStdString();
    ADD_FAILURE() << "no text widget " << name.toStdString();
    return {};
}

// Shown when root is shown (the screens under test are never put on a screen).
inline bool shown(const QWidget& root, const QString& name) {
    const QWidget* widget = root.findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(&root);
}

}  // namespace morvane::screentest
