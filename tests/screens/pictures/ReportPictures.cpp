/*
 * Draws the problem-report sheet in each state a user meets, then the main window with the sheet
 * open. Each state builds a fresh ReportView over a source whose send stores its completion in a
 * local instead of sending, so the state's reach function can answer it with a failure or a
 * success, or leave it unanswered to keep the sheet sending.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <functional>

#include "MorvaneFanControl/screens/report/ReportView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/SheetOverlay.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "Quellis/l10n/L10n.h"
#include "tests/screens/ModelFixture.h"
#include "tests/screens/pictures/PictureSets.h"

namespace morvane::pictures {

namespace {

using Reporter::SendResult;

// The states a user meets, each set up on a fresh sheet over the model's diagnostics.
struct State {
    const char* name;
    // Drives a fresh sheet to the state, and may answer the pending send.
    std::function<void(ReportView&, Reporter::Completion&)> reach;
};

const State states[] = {
    {"form", [](ReportView&, Reporter::Completion&) {}},
    {"preview",
     [](ReportView& view, Reporter::Completion&) {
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
         // The send is never answered, so the sheet stays in the sending state.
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

// The model's report source, whose sends wait for the picture to answer them.
ReportView::Source sourceOver(AppModel& model, Reporter::Completion& pending) {
    auto source = ReportView::Source::of(model);
    // Capturing pending by reference lets the state answer the send later, so pending must outlive
    // the sheet's sends.
    source.send = [&pending](Reporter::Category, std::string, std::string, std::optional<Json>,
                             Reporter::Completion completion) { pending = std::move(completion); };
    return source;
}

}  // namespace

void drawReport(Album& album, const Look& look) {
    screentest::ModelFixture f;
    f.onboarded(true);
    Settings settings = f.model->settings();
    // The model's own appearance setting is made to match the look.
    settings.appearance = look.dark() ? AppAppearance::dark : AppAppearance::light;
    f.model->setSettings(settings);
    look.apply();  // after the model, which applies its own setting
    for (const auto& state : states) {
        // A new completion slot for each state, declared before the view whose source captures it.
        Reporter::Completion pending;
        ReportView view(sourceOver(*f.model, pending), [] {});
        kit::setAppearance(&view, look.appearance);
        Album::put(view);
        state.reach(view, pending);
        album.save(view, QString("report-%1").arg(state.name) + look.suffix());
    }

    QWidget window;
    // The host window stays off the screen; the main view is its child and fills its 1080 by 760
    // size.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1080, 760);
    auto* main = new MainView(*f.model, AppSection::overview, &window);
    main->resize(window.size());
    kit::setAppearance(&window, look.appearance);
    window.show();
    // Opening the report through the model, then letting events run, places the sheet inside the
    // window before the grab.
    f.model->setShowReport(true);
    QApplication::processEvents();
    album.saveAsIs(window, "window-report" + look.suffix());
    // The preview picture needs the sheet to hold a ReportView; when it holds something else the
    // picture is recorded as failed.
    if (auto* sheet = dynamic_cast<ReportView*>(main->reportSheet()->content())) {
        sheet->messageEditor()->setPlainText("Loud fan");
        sheet->previewDisclosure()->click();
        QApplication::processEvents();
        album.saveAsIs(window, "window-report-preview" + look.suffix());
    } else {
        album.fail("window-report-preview" + look.suffix() + ": no report sheet in the main window");
    }
    f.model->setShowReport(false);
}

}  // namespace morvane::pictures
