/*
 * Tests the problem-report sheet as a user meets it: typing, the e-mail hint, the diagnostics
 * preview, sending, failing, retrying and closing. SheetFixture gives the sheet a source whose
 * diagnostics read the fixture's rpm at each call and whose sends are only recorded, so each test
 * answers a send itself by calling the stored completion when it chooses. SheetOverReporter
 * instead wires the sheet to the real reporter against a local web service and waits with
 * spinUntil, to check request bodies and recorded events end to end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <memory>

#include "../../core/MainLoop.h"
#include "../../core/report/ReportFixture.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/report/ReportView.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/l10n/L10n.h"
#include "tests/e2e/support/LocalWebService.h"

namespace morvane {

namespace {

using Reporter::Category;
using Reporter::ReportError;
using Reporter::SendResult;

// The localized text for a key, as a QString to compare with widget texts.
QString text(std::string_view key) { return QString::fromStdString(L10n::text(key)); }

// A sheet whose sends wait until the test answers them.
struct SheetFixture : ::testing::Test {
    struct Sent {
        Category category;
        std::string message;
        std::string email;
        std::optional<Json> diagnostics;
        Reporter::Completion completion;
    };

    SheetFixture() {
        ReportView::Source source;
        // Reads rpm when called, not when built, so a test can change rpm between sends.
        source.diagnostics = [this] { return Json{{"fans", Json::array({{{"rpm", rpm}}})}}; };
        // Records every send with its completion; nothing answers until a test calls that
        // completion.
        source.send = [this](Category category, std::string message, std::string email, std::optional<Json> diagnostics,
                             Reporter::Completion completion) {
            sent.push_back(
                {category, std::move(message), std::move(email), std::move(diagnostics), std::move(completion)});
        };
        // The dismiss callback only counts, so tests can check that cancel and close each dismiss
        // once.
        view = std::make_unique<ReportView>(std::move(source), [this] { ++dismissed; });
        view->show();
    }

    // Sets both fields; the e-mail defaults to empty, which the tests treat as no address.
    void type(const QString& message, const QString& email = {}) const {
        view->messageEditor()->setPlainText(message);
        view->emailField()->setText(email);
    }

    std::unique_ptr<ReportView> view;
    std::vector<Sent> sent;
    int rpm = 1200;
    int dismissed = 0;
};

TEST_F(SheetFixture, PlaceholderOnlyWhileTheMessageIsEmpty) {
    EXPECT_TRUE(view->messagePlaceholder()->isVisible());
    // One character is enough to hide the placeholder and enable Send.
    view->messageEditor()->insertPlainText("H");
    EXPECT_FALSE(view->messagePlaceholder()->isVisible());
    EXPECT_TRUE(view->sendButton()->isEnabled());
    view->messageEditor()->clear();
    EXPECT_TRUE(view->messagePlaceholder()->isVisible());
    // Blank text hides the placeholder but cannot be sent.
    view->messageEditor()->insertPlainText(" \n\t");
    EXPECT_FALSE(view->messagePlaceholder()->isVisible());
    EXPECT_FALSE(view->sendButton()->isEnabled());
}

TEST_F(SheetFixture, AnInvalidEmailSaysSoInAccent2AndBlocksSending) {
    type("Loud fan");
    EXPECT_TRUE(view->sendButton()->isEnabled());
    EXPECT_EQ(view->emailHint()->text(), text("report.emailHint"));
    view->emailField()->setText("ann@example");
    EXPECT_EQ(view->emailHint()->text(), text("report.emailInvalid"));
    // Colours are compared after resolving, so the check is that the hint resolves to the sheet's
    // accent2, whatever that is in the palette.
    EXPECT_EQ(kit::resolve(view->emailHint()->color(), view.get()), kit::color(Palette::Field::accent2, view.get()));
    EXPECT_FALSE(view->sendButton()->isEnabled());
    view->emailField()->setText("ann@example.org");
    EXPECT_TRUE(view->sendButton()->isEnabled());
}

TEST_F(SheetFixture, PreviewShowsTheDiagnosticsAndTurningThemOffSendsNone) {
    EXPECT_FALSE(view->preview()->isVisible());
    view->previewDisclosure()->click();
    ASSERT_TRUE(view->preview()->isVisible());
    EXPECT_EQ(view->previewText()->text().toStdString(),
              Reporter::pretty(Json{{"fans", Json::array({{{"rpm", 1200}}})}}));

    // Turning diagnostics off also hides the disclosure, and the next send carries nullopt rather
    // than an empty object.
    view->diagnosticsToggle()->click();
    EXPECT_FALSE(view->previewDisclosure()->isVisible());
    EXPECT_FALSE(view->preview()->isVisible());
    type("Loud fan");
    view->sendButton()->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].diagnostics, std::nullopt);
}

// The preview is one rounded tile as wide as the fields above it, its scroll
// bar drawn inside the tile rather than beside it on the sheet.
TEST_F(SheetFixture, ThePreviewsTileSpansTheFieldsWidthWithItsScrollBarInside) {
    // The themed style must be in use for the tile and its scroll bar to be drawn as checked here.
    kit::useThemedStyle();
    view->previewDisclosure()->click();
    QApplication::processEvents();
    QScrollArea* preview = view->preview();
    // Right edge of a widget in the sheet's coordinates, so the preview and the e-mail field are
    // compared in one frame.
    const auto right = [this](QWidget* widget) { return widget->mapTo(view.get(), widget->rect().topRight()).x(); };
    EXPECT_EQ(right(preview), right(view->emailField()));
    const QImage drawn = preview->grab().toImage();
    const double ratio = drawn.devicePixelRatio();
    // The grabbed image is in device pixels, so logical coordinates are scaled by the ratio: x 100
    // at ratio 2 reads pixel 200.
    const auto at = [&](int x, int y) {
        return drawn.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    };
    const QColor tile = kit::color(Palette::Field::tile, preview);
    // Two pixels in from the right and twenty up from the bottom lies beside the scroll bar's
    // knob; it must be the tile's colour, so the bar sits inside the tile.
    EXPECT_EQ(at(preview->width() - 2, preview->height() - 20), tile) << "beside the scroll bar's knob";
}

TEST_F(SheetFixture, AFailedSendKeepsWhatWasTypedAndTheNextOneSucceeds) {
    type("  Fan stuck at 100 %\n", "ann@example.org");
    view->sendButton()->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, "  Fan stuck at 100 %\n");  // trimmed by the reporter
    EXPECT_EQ(sent[0].category, Category::fans);
    EXPECT_EQ(sent[0].diagnostics, (Json{{"fans", Json::array({{{"rpm", 1200}}})}}));
    // Until the completion runs the form stays sending: Send shows the sending text and is
    // disabled, which blocks a second send.
    EXPECT_TRUE(view->form().sending);
    EXPECT_EQ(view->sendButton()->text(), text("report.sending"));
    EXPECT_FALSE(view->sendButton()->isEnabled());

    // Answering with tooMany ends sending and shows that error's text, while both fields keep what
    // was typed.
    sent[0].completion(SendResult::failure(ReportError::tooMany));
    EXPECT_FALSE(view->form().sending);
    EXPECT_TRUE(view->errorText()->isVisible());
    EXPECT_EQ(view->errorText()->text(), text("report.error.tooMany"));
    EXPECT_EQ(view->messageEditor()->toPlainText(), "  Fan stuck at 100 %\n");
    EXPECT_EQ(view->emailField()->text(), "ann@example.org");
    EXPECT_TRUE(view->sendButton()->isEnabled());
    // The error stays while the user edits, until the next press.
    view->messageEditor()->insertPlainText("again");
    EXPECT_TRUE(view->errorText()->isVisible());

    rpm = 1500;  // the diagnostics are taken anew for each send
    view->sendButton()->click();
    // Pressing Send again clears the error before any answer arrives.
    EXPECT_FALSE(view->errorText()->isVisible());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].diagnostics, (Json{{"fans", Json::array({{{"rpm", 1500}}})}}));
    sent[1].completion(SendResult::success("R-42"));
    // Success replaces the form page with the sent page, whose title carries the report id.
    EXPECT_FALSE(view->formPage()->isVisible());
    ASSERT_TRUE(view->sentPage()->isVisible());
    EXPECT_EQ(view->sentTitle()->text().toStdString(), L10n::text("report.sent", {{"id", "R-42"}}));
    // With an address given the detail uses report.sentEmail; the next test shows
    // report.sentNoEmail without one.
    EXPECT_EQ(view->sentDetail()->text(), text("report.sentEmail"));
    view->closeButton()->click();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(SheetFixture, WithoutEmailTheSentPageSaysNoAnswerComes) {
    type("Loud fan");
    view->sendButton()->click();
    sent.at(0).completion(SendResult::success("R-1"));
    EXPECT_EQ(view->sentDetail()->text(), text("report.sentNoEmail"));
}

// The category is a segmented choice that Tab reaches and the arrows change.
TEST_F(SheetFixture, TheCategoryIsReachedByTabAndChangedByTheArrows) {
    // Makes the sheet the active window, so the focus that Tab moves is what focusWidget reports.
    QApplication::setActiveWindow(view.get());
    QWidget* category = view->findChild<QWidget*>("report.category");
    ASSERT_TRUE(category);
    // At most 40 Tab presses, so a category that Tab never reaches fails the assertion instead of
    // looping forever; each press goes to the focused widget, or to the sheet while nothing has
    // focus.
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != category; ++presses) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), &tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), category);
    EXPECT_EQ(view->form().category, Category::fans);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(category, &right);
    EXPECT_EQ(view->form().category, Category::sensors);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    // End moves straight to other, from sensors here.
    QApplication::sendEvent(category, &end);
    EXPECT_EQ(view->form().category, Category::other);
}

// An e-mail field of blanks only is no address: no answer is promised.
TEST_F(SheetFixture, AnEmailOfBlanksOnlyIsNoEmail) {
    type("Loud fan");
    view->emailField()->setText(" \t  ");
    ASSERT_TRUE(view->sendButton()->isEnabled());
    view->sendButton()->click();
    sent.at(0).completion(SendResult::success("R-1"));
    EXPECT_EQ(view->sentDetail()->text(), text("report.sentNoEmail"));
}

TEST_F(SheetFixture, ClosingWhileSendingLeavesTheSendToFinishOnItsOwn) {
    type("Loud fan");
    view->sendButton()->click();
    view->cancelButton()->click();
    EXPECT_EQ(dismissed, 1);
    // Destroys the sheet while its completion is still held in sent; calling it afterwards must
    // not touch the destroyed sheet.
    view.reset();
    ASSERT_EQ(sent.size(), 1u);
    sent[0].completion(SendResult::success("R-7"));  // reaches no sheet, breaks nothing
}

// The sheet over the real reporter, against a local web service.
class SheetOverReporter : public ::testing::Test, protected ReportFixture {
protected:
    SheetOverReporter() {
        // The reporter posts to the local service's base address followed by Reporter::path.
        context.address = QUrl(QString::fromStdString(service.base() + std::string(Reporter::path)));
        ReportView::Source source;
        source.diagnostics = [] { return Json{{"fans", Json::array()}}; };
        source.send = [this](Category category, std::string message, std::string email, std::optional<Json> diagnostics,
                             Reporter::Completion completion) {
            // The installation id is fixed at install-1; message and e-mail reach the reporter as
            // typed.
            Reporter::send(category, message, email, std::move(diagnostics), "install-1", std::move(completion),
                           context);
        };
        view = std::make_unique<ReportView>(std::move(source), [] {});
        view->show();
    }
    // The shared session would hold its idle connection open, and the service waits for it when it stops.
    ~SheetOverReporter() override { Reporter::session().clearConnectionCache(); }

    LocalWebService service;
    std::unique_ptr<ReportView> view;
};

TEST_F(SheetOverReporter, AReportStillGoesOutAndIsRecordedWhenTheSheetClosesWhileSending) {
    // One 201 reply with id R-7; the test waits for the request to arrive, destroys the sheet, and
    // only then calls release, after which the report event must still be recorded.
    service.script(std::string(Reporter::path), {{201, R"({"id":"R-7"})", true}});
    view->messageEditor()->setPlainText("Loud fan");
    view->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return service.received().size() == 1; }));
    view.reset();
    service.release();
    ASSERT_TRUE(spinUntil([&] { return events("report").size() == 1; }));
    // The event data holds only the category and whether diagnostics were included, not the
    // message or e-mail.
    EXPECT_EQ(events("report").front()["data"], (Json{{"category", "fans"}, {"diagnostics", true}}));
}

TEST_F(SheetOverReporter, ARefusedReportCanBeSentAgainAsTyped) {
    // A 503 for the first send, then a 201 for the retry.
    service.script(std::string(Reporter::path), {{503, "{}"}, {201, R"({"id":"R-8"})"}});
    view->messageEditor()->setPlainText("  Fan stuck\n");
    view->emailField()->setText(" ann@example.org ");
    view->sendButton()->click();
    // Waits for the refusal to end the send; a server error shows report.error.server and records
    // no report event.
    ASSERT_TRUE(spinUntil([&] { return !view->form().sending; }));
    EXPECT_EQ(view->errorText()->text(), text("report.error.server"));
    EXPECT_TRUE(events("report").empty());

    view->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return view->sentPage()->isVisible(); }));
    EXPECT_EQ(view->sentTitle()->text().toStdString(), L10n::text("report.sent", {{"id", "R-8"}}));
    const auto received = service.received();
    ASSERT_EQ(received.size(), 2u);
    // Both requests carry the same body, so the retry resends what was typed, with message and
    // e-mail trimmed by the reporter.
    EXPECT_EQ(received[0].body, received[1].body);
    const auto body = Json::parse(received[1].body);
    EXPECT_EQ(body["message"], "Fan stuck");
    EXPECT_EQ(body["email"], "ann@example.org");
    EXPECT_EQ(events("report").size(), 1u);
}

}  // namespace

}  // namespace morvane
