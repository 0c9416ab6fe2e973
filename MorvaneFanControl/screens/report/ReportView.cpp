/*
 * Builds the report sheet's widgets and keeps one ReportForm, form_, as the state that all of them
 * show. Each input writes its value into form_ and calls refresh(), which sets visibility, texts,
 * hint colours and the send button's state from the form alone. send() marks the form as sending,
 * takes the diagnostics and hands the report to the Source. finished() records the id or the
 * error, and the sent page replaces the form once an id is set. The constructor must run build
 * before retranslate and refresh, since both dereference the widgets build creates.
 */
#include "MorvaneFanControl/screens/report/ReportView.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/report/MessageBox.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "MorvaneFanControl/ui/kit/ThemedCheckBox.h"
#include "MorvaneFanControl/ui/kit/ThemedLineEdit.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

Color themeColor(Palette::Field field) { return Theme::hex(field); }

// Platform controls take the theme's colours, so that they read in dark as in light.
void tint(QWidget* widget) {
    // Runs on every paint of the sheet, so a theme change reaches these controls the next time the
    // sheet is painted.
    auto adjusted = widget->palette();
    const auto text = kit::color(Palette::Field::text, widget);
    adjusted.setColor(QPalette::WindowText, text);
    adjusted.setColor(QPalette::ButtonText, text);
    adjusted.setColor(QPalette::Text, text);
    adjusted.setColor(QPalette::Base, kit::color(Palette::Field::tile, widget));
    adjusted.setColor(QPalette::PlaceholderText, kit::color(Palette::Field::muted, widget));
    // The palette is set only when a colour differs, so that a paint with nothing to change does
    // not change a palette and set off more painting.
    if (adjusted != widget->palette()) widget->setPalette(adjusted);
}

// No margins, so the page's rows line up with the sheet's own 24-pixel margins.
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Rounded tile behind the diagnostics preview, its scroll bar inside the tile.
class PreviewFrame : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // The tile is filled on the frame before the base class handles the paint. The viewport and
    // the label do not fill their backgrounds, so the tile shows beneath the text.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(kit::roundedRect(rect(), 8), kit::color(Palette::Field::tile, this));
        }
        return QScrollArea::event(event);
    }
};

}  // namespace

// The Source's functions hold the model by reference, so the model must outlive this sheet.
ReportView::ReportView(AppModel& model, std::function<void()> dismiss, QWidget* parent)
    : ReportView(Source::of(model), std::move(dismiss), parent) {}

ReportView::ReportView(Source source, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), dismiss_(std::move(dismiss)) {
    build();
    retranslate();
    refresh();
    if (source_.observe) {
        // The open preview follows the model's state.
        source_.observe(this, [this] {
            // Only an open preview is rebuilt on a model change; a closed one is filled by refresh
            // at the moment it opens.
            if (preview_->isVisibleTo(this)) refreshPreview();
        });
    }
}

ReportView::~ReportView() = default;

QPlainTextEdit* ReportView::messageEditor() const { return message_->editor(); }

QLabel* ReportView::messagePlaceholder() const { return message_->placeholder(); }

void ReportView::build() {
    // The width is fixed; the height follows the content.
    setFixedWidth(width);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = new Label({}, kit::displayFont(20, QFont::Bold), themeColor(Palette::Field::text), this);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(new SymbolView("exclamationmark.bubble", themeColor(Palette::Field::accent), 20, this), 0,
                      Qt::AlignVCenter);
    root->addLayout(header);

    auto* body = new QVBoxLayout;
    body->setSpacing(12);
    // Both pages sit in the body and refresh shows exactly one of them: the sent page once form_
    // has an id, the form page before that.
    formPage_ = buildForm();
    sentPage_ = buildSentPage();
    body->addWidget(formPage_);
    body->addWidget(sentPage_);
    root->addLayout(body);
}

QWidget* ReportView::buildForm() {
    auto* page = new QWidget(this);
    auto* layout = column(page, 12);

    intro_ = new Label({}, kit::systemFont(12), themeColor(Palette::Field::muted), page);
    intro_->setWordWrap(true);
    layout->addWidget(intro_);

    buildCategoryChoice(page, layout);
    buildMessage(page, layout);
    buildEmailRow(page, layout);
    buildDiagnosticsToggles(page, layout);
    buildPreview(page, layout);

    // Hidden by refresh until a send has failed.
    error_ = new Label({}, kit::systemFont(12), themeColor(Palette::Field::accent2), page);
    error_->setWordWrap(true);
    layout->addWidget(error_);

    buildFormButtons(page, layout);
    return page;
}

// One segment per category, bound to the form's.
void ReportView::buildCategoryChoice(QWidget* page, QVBoxLayout* layout) {
    std::vector<std::pair<Reporter::Category, QString>> options;
    for (const auto category : Reporter::Category::allCases) {
        options.emplace_back(category, kit::qs(Reporter::Category(category).title()));
    }
    // The choice reads and writes form_.category through the binding. No refresh follows because
    // nothing refresh shows depends on the category.
    category_ = new SegmentedChoice<Reporter::Category>(
        std::move(options),
        Binding<Reporter::Category>{[this] { return form_.category; },
                                    [this](const Reporter::Category& value) { form_.category = value; }},
        page);
    category_->setObjectName("report.category");
    layout->addWidget(category_, 0, Qt::AlignLeft);
}

// The message, which the form follows as it is typed.
void ReportView::buildMessage(QWidget* page, QVBoxLayout* layout) {
    message_ = new MessageBox(page);
    // Each edit copies the whole plain text into the form as UTF-8 and refreshes, so the send
    // button's state follows every key.
    connect(message_->editor(), &QPlainTextEdit::textChanged, this, [this] {
        form_.message = message_->editor()->toPlainText().toStdString();
        refresh();
    });
    layout->addWidget(message_);
}

// The e-mail address and its hint below it.
void ReportView::buildEmailRow(QWidget* page, QVBoxLayout* layout) {
    auto* emailColumn = new QVBoxLayout;
    emailColumn->setSpacing(4);
    auto* email = new ThemedLineEdit(page);
    email->setBoxed(true);
    email->setFixedHeight(32);
    email_ = email;
    email_->setFont(kit::systemFont(13));
    // The hint's text and colour change on the same key that makes the address valid or invalid.
    connect(email_, &QLineEdit::textChanged, this, [this](const QString& value) {
        form_.email = value.toStdString();
        refresh();
    });
    emailHint_ = new Label({}, kit::systemFont(11), themeColor(Palette::Field::muted), page);
    emailHint_->setWordWrap(true);
    emailColumn->addWidget(email_);
    emailColumn->addWidget(emailHint_);
    layout->addLayout(emailColumn);
}

// Whether the diagnostics go with the report, and the disclosure that shows them.
void ReportView::buildDiagnosticsToggles(QWidget* page, QVBoxLayout* layout) {
    include_ = new ThemedCheckBox(page);
    include_->setFont(kit::systemFont(12));
    // Starts from the form's default, so the box and includeDiagnostics agree before any toggle.
    include_->setChecked(form_.includeDiagnostics);
    connect(include_, &QCheckBox::toggled, this, [this](bool on) {
        form_.includeDiagnostics = on;
        refresh();
    });
    layout->addWidget(include_);

    disclosure_ = new QToolButton(page);
    disclosure_->setFont(kit::systemFont(12));
    // A disclosure, not a button: no pressed look while open.
    disclosure_->setAutoRaise(true);
    kit::giveFocusRing(disclosure_, 6);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // refresh hides the disclosure while diagnostics are not included, so this flag only takes
    // effect with the box checked.
    connect(disclosure_, &QToolButton::clicked, this, [this] {
        form_.showDiagnostics = !form_.showDiagnostics;
        refresh();
    });
    layout->addWidget(disclosure_, 0, Qt::AlignLeft);
}

// The diagnostics' text, in a rounded tile that scrolls.
void ReportView::buildPreview(QWidget* page, QVBoxLayout* layout) {
    preview_ = new PreviewFrame(page);
    preview_->setFixedHeight(160);
    preview_->setFrameShape(QFrame::NoFrame);
    preview_->setWidgetResizable(true);
    // With the bar always shown, the text's wrap width stays the same whether or not the
    // diagnostics overflow the 160-pixel height.
    preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    preview_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview_->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below gives it to the scroll area.
    previewText_ = new Label({}, kit::monospacedFont(10), themeColor(Palette::Field::muted));
    previewText_->setTextFormat(Qt::PlainText);
    previewText_->setWordWrap(true);
    previewText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewText_->setContentsMargins(8, 8, 8, 8);
    preview_->setWidget(previewText_);
    previewText_->setAutoFillBackground(false);  // the scroll area turned it on: the tile shows through
    layout->addWidget(preview_);
}

// Cancel on the left, send on the right.
void ReportView::buildFormButtons(QWidget* page, QVBoxLayout* layout) {
    auto* buttons = new QHBoxLayout;
    cancel_ = new MorvaneButton({}, false, std::nullopt, page);
    // dismiss_ may be empty, and then the button does nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (dismiss_) dismiss_();
    });
    send_ = new MorvaneButton({}, true, std::nullopt, page);
    // send() checks canSend again, so a click that arrives while the button is disabled changes
    // nothing.
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(send_);
    layout->addLayout(buttons);
}

QWidget* ReportView::buildSentPage() {
    auto* page = new QWidget(this);
    auto* layout = column(page, 12);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SymbolView("checkmark.circle.fill", themeColor(Palette::Field::accent), 26, page), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    sentTitle_ = new Label({}, kit::systemFont(14, QFont::DemiBold), themeColor(Palette::Field::text), page);
    sentTitle_->setWordWrap(true);
    sentDetail_ = new Label({}, kit::systemFont(12), themeColor(Palette::Field::muted), page);
    sentDetail_->setWordWrap(true);
    texts->addWidget(sentTitle_);
    texts->addWidget(sentDetail_);
    row->addLayout(texts, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new MorvaneButton({}, true, std::nullopt, page);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (dismiss_) dismiss_();
    });
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    return page;
}

// The texts of the send button, the e-mail hint, the error and the sent page depend on the form's
// state. refresh sets them, so it is called last.
void ReportView::retranslate() {
    title_->setText(kit::qs(L10n::text("report.title")));
    intro_->setText(kit::qs(L10n::text("report.intro")));
    message_->setPlaceholder(kit::qs(L10n::text("report.placeholder")));
    email_->setPlaceholderText(kit::qs(L10n::text("report.email")));
    include_->setText(kit::qs(L10n::text("report.includeDiagnostics")));
    disclosure_->setText(kit::qs(L10n::text("report.showDiagnostics")));
    cancel_->setText(kit::qs(L10n::text("report.cancel")));
    close_->setText(kit::qs(L10n::text("report.close")));
    refresh();
}

void ReportView::refresh() {
    // Nothing shown here clears sentID, so once it is set the form page stays hidden.
    const bool sent = form_.sentID.has_value();
    formPage_->setVisible(!sent);
    sentPage_->setVisible(sent);
    if (sent) {
        sentTitle_->setText(kit::qs(L10n::text("report.sent", {{"id", *form_.sentID}})));
        // noEmail trims only spaces and tabs. An address of "  " therefore counts as no address
        // and gives the "sentNoEmail" text.
        sentDetail_->setText(kit::qs(ReportForm::noEmail(form_.email) ? L10n::text("report.sentNoEmail")
                                                                      : L10n::text("report.sentEmail")));
        return;
    }

    const bool emailValid = form_.emailValid();
    emailHint_->setText(kit::qs(emailValid ? L10n::text("report.emailHint") : L10n::text("report.emailInvalid")));
    emailHint_->setColor(themeColor(emailValid ? Palette::Field::muted : Palette::Field::accent2));

    disclosure_->setVisible(form_.includeDiagnostics);
    disclosure_->setArrowType(form_.showDiagnostics ? Qt::DownArrow : Qt::RightArrow);
    // The preview needs both flags: unchecking the box hides it even when showDiagnostics is still
    // true.
    const bool previewShown = form_.includeDiagnostics && form_.showDiagnostics;
    // The text is loaded only when the preview changes from hidden to shown, and before it
    // appears. While it is open the model observer keeps it current, so a key press does not
    // rebuild the diagnostics.
    if (previewShown && !preview_->isVisibleTo(this)) refreshPreview();
    preview_->setVisible(previewShown);

    error_->setVisible(form_.error.has_value());
    error_->setText(kit::qs(form_.error.value_or("")));

    send_->setText(kit::qs(form_.sending ? L10n::text("report.sending") : L10n::text("report.send")));
    // canSend is false while sending is set, so the button stays disabled until finished runs.
    send_->setEnabled(form_.canSend());
}

void ReportView::refreshPreview() {
    // With no diagnostics function, an empty JSON object is shown, as Reporter::pretty formats it.
    const auto diagnostics = source_.diagnostics ? source_.diagnostics() : Json::object();
    const auto shown = kit::qs(Reporter::pretty(diagnostics));
    // The text is compared first, so an unchanged state leaves the label untouched.
    if (previewText_->text() != shown) previewText_->setText(shown);
}

void ReportView::send() {
    if (!form_.canSend()) return;
    // The sending state and the cleared error are shown before the Source is called, so a second
    // click is refused even before an answer comes.
    form_.sending = true;
    form_.error.reset();
    refresh();
    std::optional<Json> diagnostics;
    // The diagnostics are taken now, at send time, and not from the preview's text.
    if (form_.includeDiagnostics && source_.diagnostics) diagnostics = source_.diagnostics();
    // The sheet may be gone when the answer comes; the report goes out all the same.
    QPointer<ReportView> self(this);
    // Without a send function the report fails at once through finished, which clears the sending
    // state set above.
    if (!source_.send) return finished(Reporter::SendResult::failure(Reporter::ReportError::invalid));
    source_.send(form_.category, form_.message, form_.email, std::move(diagnostics),
                 [self](Reporter::SendResult result) {
                     // When the sheet has been destroyed the pointer is null and the result is
                     // dropped.
                     if (self) self->finished(std::move(result));
                 });
}

// On failure the typed message and address stay in the form, and clearing sending lets canSend
// allow a new attempt.
void ReportView::finished(Reporter::SendResult result) {
    form_.sending = false;
    if (result.ok()) {
        form_.sentID = result.id();
    } else {
        form_.error = result.error()->text();
    }
    refresh();
}

QSize ReportView::sizeHint() const {
    // The sheet's width, and the height its wrapped texts need at that width
    // (a layout's own hint is taken at the width of its longest line).
    const int height = heightForWidth(width);
    // heightForWidth gives -1 when the layout's height does not depend on its width, and the plain
    // hint's height is used then.
    return {width, height > 0 ? height : QWidget::sizeHint().height()};
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kit::color(Palette::Field::background, this));
    for (QWidget* control : std::initializer_list<QWidget*>{include_, disclosure_}) tint(control);
}

void ReportView::changeEvent(QEvent* event) {
    // Language changes go through retranslate before the base class handles the event.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace morvane
