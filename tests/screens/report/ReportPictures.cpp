// Pictures of the problem-report sheet, alone in each of its states and inside
// the main window, in German and Japanese, light and dark, for a person to look at:
//   MORVANE_PICTURES=/tmp/shots screens_tests --gtest_also_run_disabled_tests --gtest_filter='*ReportPictures*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <functional>

#include "../ModelFixture.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/report/ReportView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/SheetOverlay.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/l10n/L10n.h"
#include "tests/screens/PictureLanguages.h"

namespace morvane {
namespace {

using Reporter::SendResult;

// Pictures go to MORVANE_PICTURES, or to the system temp folder when it is unset.
QString folder() { return qEnvironmentVariable("MORVANE_PICTURES", QDir::tempPath()); }

void save(QWidget& widget, const QString& name) {
    // Pending events run first so layout and styles are applied before the size is taken.
    QApplication::processEvents();
    if (widget.layout()) widget.layout()->activate();
    // Its own size, which adjustSize would keep within two thirds of the test screen.
    widget.resize(widget.sizeHint());
    // A failed save marks the test failed but does not stop the loop, so the remaining pictures
    // are still written.
    EXPECT_TRUE(widget.grab().save(folder() + "/" + name + ".png")) << name.toStdString();
}

// The states a user meets, each set up on a fresh sheet over the model's diagnostics.
struct State {
    // reach drives a fresh sheet into the state by typing and clicking as a user would; pending is
    // the send's completion, which a state may answer or leave open.
    const char* name;
    std::function<void(ReportView&, Reporter::Completion&)> reach;
};

// sending leaves pending unanswered so the sheet is grabbed mid-send; error and sent answer it
// right after the click.
const State states[] = {
    {"form", [](ReportView&, Reporter::Completion&) {}},
    {"preview",
     [](ReportView& view, Reporter::Completion&) {
         // Mixed German and Japanese text with an umlaut and a degree sign, so the preview picture
         // shows both scripts.
         view.messageEditor()->setPlainText("Der linke Lüfter brummt ab 60 °C.\nファンがうるさい。");
         view.previewDisclosure()->click();
     }},
    {"invalid-email",
     [](ReportView& view, Reporter::Completion&) {
         view.messageEditor()->setPlainText("Loud fan");
         view.emailField()->setText("ann@example");
     }},
    {"error",
     [](ReportView& view, Reporter::Completion& pending) {
         view.messageEditor()->setPlainText("Loud fan");
         view.sendButton()->click();
         pending(SendResult::failure(Reporter::ReportError::network));
     }},
    {"sending",
     [](ReportView& view, Reporter::Completion&) {
         view.messageEditor()->setPlainText("Loud fan");
         view.sendButton()->click();
     }},
    {"sent",
     [](ReportView& view, Reporter::Completion& pending) {
         view.messageEditor()->setPlainText("Loud fan");
         view.emailField()->setText("ann@example.org");
         view.sendButton()->click();
         pending(SendResult::success("R-20261216-0042"));
     }},
};

// The diagnostics come from the model, but send only stores its completion in pending, which is
// captured by reference and so must outlive the returned source.
ReportView::Source sourceOver(AppModel& model, Reporter::Completion& pending) {
    auto source = ReportView::Source::of(model);
    source.send = [&pending](Reporter::Category, std::string, std::string, std::optional<Json>,
                             Reporter::Completion completion) { pending = std::move(completion); };
    return source;
}

// DISABLED_ keeps it out of ordinary runs; it runs only with --gtest_also_run_disabled_tests.
TEST(ReportPictures, DISABLED_SheetAloneAndInTheMainWindow) {
    Theme::registerFonts();
    kit::useInterfaceFont();
    kit::useThemedStyle();
    for (const std::string& code : screentest::pictureLanguages()) {
        const QString language = QString::fromStdString(code);
        for (auto appearance : {Appearance::light, Appearance::dark}) {
            // A language code de in dark gives the suffix -de-dark.
            const QString suffix = QString("-%1-%2").arg(language, appearance == Appearance::dark ? "dark" : "light");
            // A fresh model for each language and appearance, marked onboarded, with its
            // appearance setting matching the picture's.
            screentest::ModelFixture f;
            f.onboarded(true);
            Settings settings = f.model->settings();
            settings.appearance = appearance == Appearance::dark ? AppAppearance::dark : AppAppearance::light;
            f.model->setSettings(settings);
            L10n::set(code);  // after the model, which applies its own setting
            for (const auto& state : states) {
                // A new completion slot and sheet for each state; pending is declared before the
                // view, so it is destroyed after it.
                Reporter::Completion pending;
                ReportView view(sourceOver(*f.model, pending), [] {});
                // Shown so it can be grabbed, without appearing on the screen.
                view.setAttribute(Qt::WA_DontShowOnScreen);
                kit::setAppearance(&view, appearance);
                view.show();
                state.reach(view, pending);
                save(view, QString("report-%1").arg(state.name) + suffix);
            }

            // A plain 1080 by 760 widget holds the main view, whose size is set to match by hand
            // because the parent has no layout.
            QWidget window;
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.resize(1080, 760);
            auto* main = new MainView(*f.model, AppSection::overview, &window);
            main->resize(window.size());
            kit::setAppearance(&window, appearance);
            window.show();
            // The sheet is opened through the model's flag, and events are processed so it is
            // drawn before the grab.
            f.model->setShowReport(true);
            QApplication::processEvents();
            EXPECT_TRUE(window.grab().save(folder() + "/window-report" + suffix + ".png"));
            // The sheet's content is cast back to a ReportView to reach its editor; when the cast
            // fails the test records a failure instead of crashing.
            if (auto* sheet = dynamic_cast<ReportView*>(main->reportSheet()->content())) {
                sheet->messageEditor()->setPlainText("Loud fan");
                sheet->previewDisclosure()->click();
                QApplication::processEvents();
                EXPECT_TRUE(window.grab().save(folder() + "/window-report-preview" + suffix + ".png"));
            } else {
                ADD_FAILURE() << "no report sheet in the main window";
            }
            // Closed again before the fixture and window go out of scope.
            f.model->setShowReport(false);
        }
    }
    // Clears the language set in the loop, so later tests in the same process do not run in the
    // last picture language.
    L10n::set(std::nullopt);
}

}  // namespace
}  // namespace morvane
