#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "MorvaneFanControl/app/AppDelegate.h"
#include "MorvaneFanControl/app/QuitSignals.h"
#include "MorvaneFanControl/screens/panel/MenuBarItem.h"
#include "ScreenWorld.h"

namespace morvane {
namespace {

// Lines of the text that contain the word.
int linesWith(const std::string& text, const std::string& word) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(word) != std::string::npos ? 1 : 0;
    return count;
}

// A delegate over a screen world's model on a machine of its own (no SMC
// answers there), with onboarding as the test wants it.
struct Launch {
    screentest::ScreenWorld world;
    std::unique_ptr<AppDelegate> delegate;

    explicit Launch(bool onboarded) {
        ::setenv("SIMMAC_ROOT", world.path("machine").c_str(), 1);
        Settings settings = world.model->settings();
        settings.onboardingDone = onboarded;
        settings.acceptedTerms = onboarded;
        settings.notifications = false;
        world.model->setSettings(settings);
        delegate = std::make_unique<AppDelegate>(std::move(world.model));
    }
    ~Launch() {
        delegate.reset();
        ::unsetenv("SIMMAC_ROOT");
    }
};

TEST(AppDelegate, WithoutATrayHostSaysSoOnceAndKeepsTheMainWindowOpen) {
    ASSERT_FALSE(MenuBarItem::available()) << "the offscreen platform has no tray host";
    for (bool onboarded : {true, false}) {
        Launch launch(onboarded);
        AppDelegate& delegate = *launch.delegate;
        testing::internal::CaptureStderr();
        delegate.applicationDidFinishLaunching();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesWith(said, "tray host"), 1) << said;
        EXPECT_EQ(delegate.menuBar(), nullptr);
        ASSERT_NE(delegate.windows().window(), nullptr) << "onboarded=" << onboarded;
        EXPECT_TRUE(delegate.windows().window()->isVisible());
        EXPECT_EQ(delegate.windows().activationPolicy(), ActivationPolicy::regular);
        EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    }
}

TEST(AppDelegate, ReopenShowsTheMainWindowAgainAfterItWasClosed) {
    Launch launch(true);
    AppDelegate& delegate = *launch.delegate;
    testing::internal::CaptureStderr();
    delegate.applicationDidFinishLaunching();
    testing::internal::GetCapturedStderr();
    delegate.windows().window()->close();
    screentest::ScreenWorld::drain();
    EXPECT_EQ(delegate.windows().window(), nullptr);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    ASSERT_NE(delegate.windows().window(), nullptr);
    EXPECT_TRUE(delegate.windows().window()->isVisible());
}

// SIGTERM arriving while an import holds the main thread: the import stops
// between two appends, keeping what it appended, and the event loop ends the
// application as soon as it turns.
TEST(AppDelegate, ASigtermDuringAnImportStopsItAndEndsTheApplication) {
    Launch launch(true);
    AppModel& model = launch.delegate->model();
    Settings settings = model.settings();
    for (int i = 0; i < 2000; ++i)
        settings.customProfiles.push_back(
            {"m" + std::to_string(i), "P" + std::to_string(i), ProfileMode::fixed(50), false});
    model.setSettings(settings);
    const auto file = launch.world.path("many.json");
    ASSERT_EQ(model.exportProfiles(file), std::nullopt);
    settings.customProfiles.clear();
    model.setSettings(settings);

    QuitSignals quitSignals;
    launch.delegate->quitOn(quitSignals);
    QObject context;
    QObject::connect(&model, &AppModel::changed, &context, [&] {
        if (model.settings().customProfiles.size() == 25) ::raise(SIGTERM);
    });
    EXPECT_EQ(model.importProfiles(file).imported, 25);
    EXPECT_EQ(model.settings().customProfiles.size(), 25u);

    // Only a failure waits for this one: the quit ends the loop at once.
    QTimer never;
    never.setSingleShot(true);
    QObject::connect(&never, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    never.start(std::chrono::minutes(1));
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(quitSignals.pending());
}

}  // namespace
}  // namespace morvane
