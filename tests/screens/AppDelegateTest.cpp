#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "MorvaneFanControl/app/AppDelegate.h"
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

}  // namespace
}  // namespace morvane
