#pragma once
// The sheet in which the user writes a problem report: category, message,
// optional e-mail address, diagnostics with their preview; then the id the
// service gave. It is discarded when it closes; a send still in flight goes
// on and its result is dropped.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/report/Reporter.h"
#include "MorvaneFanControl/screens/report/ReportForm.h"
#include "platform/json/Json.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace morvane {

class AppModel;
class Label;
class MessageBox;
class MorvaneButton;
class SegmentedControl;

class ReportView : public QWidget {
public:
    static constexpr int width = 560;

    // What the sheet reads and sends through; the model's for a real sheet.
    struct Source {
        // The diagnostics of the model's current state.
        std::function<Json()> diagnostics;
        // Sends one report; the completion runs on the main thread.
        std::function<void(Reporter::Category category, std::string message, std::string email,
                           std::optional<Json> diagnostics, Reporter::Completion completion)>
            send;
        // Calls onChange, in receiver's lifetime, after each change of the model; may be empty.
        std::function<void(QObject* receiver, std::function<void()> onChange)> observe;

        static Source of(AppModel& model);
    };

    // dismiss closes the sheet (the shell sets the model's showReport to false).
    ReportView(AppModel& model, std::function<void()> dismiss, QWidget* parent = nullptr);
    ReportView(Source source, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~ReportView() override;

    QSize sizeHint() const override;

    const ReportForm& form() const { return form_; }
    // The send flow of the send button.
    void send();

    // The parts, for the window's tests.
    QPlainTextEdit* messageEditor() const;
    QLabel* messagePlaceholder() const;
    QLineEdit* emailField() const { return email_; }
    Label* emailHint() const { return emailHint_; }
    QCheckBox* diagnosticsToggle() const { return include_; }
    QToolButton* previewDisclosure() const { return disclosure_; }
    QScrollArea* preview() const { return preview_; }
    QLabel* previewText() const { return previewText_; }
    Label* errorText() const { return error_; }
    MorvaneButton* sendButton() const { return send_; }
    MorvaneButton* cancelButton() const { return cancel_; }
    MorvaneButton* closeButton() const { return close_; }
    QWidget* sentPage() const { return sentPage_; }
    QWidget* formPage() const { return formPage_; }
    Label* sentTitle() const { return sentTitle_; }
    Label* sentDetail() const { return sentDetail_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildForm();
    // The form's rows, top to bottom; each adds itself to the page's layout.
    void buildCategoryChoice(QWidget* page, QVBoxLayout* layout);
    void buildMessage(QWidget* page, QVBoxLayout* layout);
    void buildEmailRow(QWidget* page, QVBoxLayout* layout);
    void buildDiagnosticsToggles(QWidget* page, QVBoxLayout* layout);
    void buildPreview(QWidget* page, QVBoxLayout* layout);
    void buildFormButtons(QWidget* page, QVBoxLayout* layout);
    QWidget* buildSentPage();
    // Texts in the language in force.
    void retranslate();
    // Shows what the form holds now.
    void refresh();
    void refreshPreview();
    void finished(Reporter::SendResult result);

    Source source_;
    std::function<void()> dismiss_;
    ReportForm form_;

    Label* title_ = nullptr;
    Label* intro_ = nullptr;
    SegmentedControl* category_ = nullptr;
    MessageBox* message_ = nullptr;
    QLineEdit* email_ = nullptr;
    Label* emailHint_ = nullptr;
    QCheckBox* include_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QScrollArea* preview_ = nullptr;
    QLabel* previewText_ = nullptr;
    Label* error_ = nullptr;
    MorvaneButton* cancel_ = nullptr;
    MorvaneButton* send_ = nullptr;
    QWidget* formPage_ = nullptr;
    QWidget* sentPage_ = nullptr;
    Label* sentTitle_ = nullptr;
    Label* sentDetail_ = nullptr;
    MorvaneButton* close_ = nullptr;
};

}  // namespace morvane
