// What importing many profiles costs: a started model on an in-process
// two-fan machine, its settings file on the disk, imports a file of 2 000
// profiles (or the number given as the first argument) into an empty list;
// then the same through the profiles screen, with its list shown once the
// event loop turns. Prints wall-clock and CPU seconds, and how much of it the
// encoding of the growing settings alone takes, whole or from remembered
// profiles. It measures; nothing is asserted.
//
//   build/default/benchmarks/bench_profile_import [profiles]

#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/dialogs/FilePanel.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "simmac/InProcessMachine.h"

namespace {

using namespace morvane;

struct SilentCenter final : NotificationCenter {
    void add(const std::string&, const std::string&, const std::string&) override {}
    void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
};

// Answers every open panel with one file.
struct OnePanel final : FilePanel {
    QString file;
    std::optional<QString> save(QWidget*, const Request&) override { return std::nullopt; }
    std::optional<QString> open(QWidget*, const Request&) override { return file; }
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Span {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = cpuSeconds();
    void print(const char* what) const {
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        std::printf("  %-38s %7.2f s (CPU %.2f s)\n", what, wallSeconds, cpuSeconds() - cpu);
    }
};

// A model over its own settings file and services, started on the machine.
class World {
public:
    explicit World(const std::filesystem::path& root) {
        Telemetry::Options telemetryOptions;
        telemetryOptions.firstFlush = std::chrono::hours(24);
        telemetry_ = std::make_unique<Telemetry>(telemetryOptions);
        const auto defaults = root / "defaults.json";
        notifier_ = std::make_unique<Notifier>(std::make_shared<SilentCenter>(), Clock::system(),
                                               std::make_unique<UserDefaults>(defaults), *telemetry_);
        AppModel::Services services;
        services.settingsFile = root / "settings.json";
        services.userDefaults = defaults;
        services.telemetry = telemetry_.get();
        services.notifier = notifier_.get();
        HelperClient::Options helper;
        helper.machineRoot = root;  // no helper installed: nothing is sent
        services.helper = std::make_shared<HelperClient>(helper);
        Updater::Options updater;
        updater.userDefaults = defaults;
        updater.firstCheck = std::chrono::hours(24);
        updater.telemetry = telemetry_.get();
        services.updater = std::make_shared<Updater>(updater);
        services.systemWatchers = false;
        model = std::make_unique<AppModel>(false, services);
        model->start();
        while (model->history().empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~World() { model->stop(); }

    std::unique_ptr<AppModel> model;

private:
    std::unique_ptr<Telemetry> telemetry_;
    std::unique_ptr<Notifier> notifier_;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    QTemporaryDir root;
    const std::filesystem::path folder = root.path().toStdString();
    setenv("SIMMAC_ROOT", folder.c_str(), 1);
    simmac::InProcessMachine machine("two-fan-laptop");

    // The file to import, written by a model that holds the profiles.
    const auto file = folder / "profiles.json";
    Settings many;
    for (int i = 0; i < count; ++i) {
        Profile profile = i % 2 ? BuiltInProfiles::balanced() : BuiltInProfiles::cool();
        profile.id = "p" + std::to_string(i);
        profile.name = "Profil " + std::to_string(i);
        profile.builtIn = false;
        many.customProfiles.push_back(profile);
    }

    std::printf("import %d profili do pustej listy, plik ustawień na dysku (%s)\n", count, folder.c_str());
    {
        // Every save encodes the whole growing list: in one piece (every
        // tenth size, times ten), and from the remembered profiles' texts.
        Settings growing = many;
        growing.customProfiles.clear();
        Telemetry::Options quiet;
        quiet.firstFlush = std::chrono::hours(24);
        Telemetry telemetry(quiet);
        SettingsWriter writer(folder / "unused.json", telemetry);
        double whole = 0, remembered = 0;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < many.customProfiles.size(); ++i) {
            growing.customProfiles.push_back(many.customProfiles[i]);
            if (i % 10 == 0) {
                const double before = cpuSeconds();
                bytes += 10 * SettingsStore::encode(growing).size();
                whole += 10 * (cpuSeconds() - before);
            }
            const double before = cpuSeconds();
            (void)writer.encode(growing);
            remembered += cpuSeconds() - before;
        }
        std::printf("  %-38s %7.2f s CPU\n", "kodowanie w całości (szacunek):", whole);
        std::printf("  %-38s %7.2f s CPU\n", "kodowanie z pamięcią profili:", remembered);
        std::printf("  %-38s %7.0f MB\n", "bajty wszystkich zapisów:", static_cast<double>(bytes) / 1e6);
    }
    {
        const auto modelFolder = folder / "model";
        std::filesystem::create_directories(modelFolder);
        World world(modelFolder);
        Settings settings = world.model->settings();
        settings.customProfiles = many.customProfiles;
        world.model->setSettings(settings);
        if (const auto error = world.model->exportProfiles(file)) {
            std::fprintf(stderr, "bench_profile_import: %s\n", error->c_str());
            return 1;
        }
        settings.customProfiles.clear();
        world.model->setSettings(settings);

        Span span;
        const auto result = world.model->importProfiles(file);
        span.print("import w modelu:");
        if (result.error || result.imported != count) {
            std::fprintf(stderr, "bench_profile_import: import failed\n");
            return 1;
        }
    }
    {
        const auto viewFolder = folder / "view";
        std::filesystem::create_directories(viewFolder);
        World world(viewFolder);
        OnePanel panel;
        panel.file = QString::fromStdString(file.string());
        ProfilesView view(*world.model, &panel);
        view.resize(900, 600);
        view.show();
        QCoreApplication::processEvents();

        Span span;
        view.importProfiles();
        span.print("import na ekranie profili:");
        Span list;
        QCoreApplication::processEvents();
        list.print("potem lista, zbudowana raz:");
        std::printf("  %-38s %7zu\n", "wierszy własnych profili:", world.model->settings().customProfiles.size());
    }
    return 0;
}
