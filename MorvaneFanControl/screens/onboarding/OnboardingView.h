#pragma once
// The first-run sheet: what the application does, the licence terms, opening
// at login, the diagnostics question, and the two ways to end it (read-only,
// or start and install the helper).
#include <QWidget>

#include "MorvaneFanControl/screens/onboarding/OnboardingForm.h"
#include "MorvaneFanControl/screens/update/EULA.h"

class QCheckBox;
class QAbstractButton;
class QVBoxLayout;

namespace morvane {

class AppModel;
class Label;
class MorvaneButton;
class RowButton;
class SymbolView;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;

    // Finishing reaches the model's services; tests pass recording actions and opener.
    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);
    OnboardingView(OnboardingActions actions, EULA::Opener opener, QWidget* parent = nullptr);

    // The live services behind the model.
    static OnboardingActions actions(AppModel& model);

    const OnboardingForm& form() const { return form_; }
    QCheckBox* termsBox() const { return terms_; }
    QCheckBox* loginBox() const { return login_; }
    QAbstractButton* licenceLink() const { return licence_; }
    RowButton* choice(bool send) const { return send ? send_ : dontSend_; }
    MorvaneButton* readOnlyButton() const { return readOnly_; }
    MorvaneButton* startButton() const { return start_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    // The sheet's rows, top to bottom; each adds itself to the column.
    void buildPointList(QVBoxLayout* column);
    void buildTermsRow(QVBoxLayout* column);
    void buildDiagnosticsChoice(QVBoxLayout* column);
    void buildButtons(QVBoxLayout* column);
    void retranslate();
    void showState();
    void finish(bool install);

    OnboardingActions actions_;
    EULA::Opener opener_;
    OnboardingForm form_;
    bool finished_ = false;

    Label* title_ = nullptr;
    std::vector<Label*> points_;
    QCheckBox* terms_ = nullptr;
    QAbstractButton* licence_ = nullptr;
    QCheckBox* login_ = nullptr;
    Label* diagnosticsTitle_ = nullptr;
    Label* diagnosticsText_ = nullptr;
    RowButton* send_ = nullptr;
    RowButton* dontSend_ = nullptr;
    Label* sendLabel_ = nullptr;
    Label* dontSendLabel_ = nullptr;
    SymbolView* sendMark_ = nullptr;
    SymbolView* dontSendMark_ = nullptr;
    MorvaneButton* readOnly_ = nullptr;
    MorvaneButton* start_ = nullptr;
    Label* passwordNote_ = nullptr;
};

}  // namespace morvane
