#pragma once
// A real (not preview) model over private files that never starts: for the
// shell's views, which read its settings and flags.
#include <QTemporaryDir>
#include <memory>

#include "MorvaneFanControl/core/model/AppModel.h"

namespace morvane::screentest {

struct ModelFixture {
    QTemporaryDir folder;
    std::unique_ptr<AppModel> model;

    ModelFixture() {
        AppModel::Services services;
        services.settingsFile = folder.filePath("settings.json").toStdString();
        services.userDefaults = folder.filePath("defaults.json").toStdString();
        services.systemWatchers = false;
        model = std::make_unique<AppModel>(false, std::move(services));
    }

    void onboarded(bool done) {
        Settings settings = model->settings();
        settings.onboardingDone = done;
        model->setSettings(settings);
    }
};

}  // namespace morvane::screentest
