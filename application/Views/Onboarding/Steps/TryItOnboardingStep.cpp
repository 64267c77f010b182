/*
 * Lays out the try-it page and turns trigger phases into its status line. The constructor builds
 * the widgets, notes the current phase, subscribes to the model and renders once. From then on
 * each changed phase goes through handle to trial_, which may yield a new completed value, and
 * render redraws the page from trial_ and completed_. The two have different lifetimes: trial_
 * starts afresh with each page object, while completed_ is handed in by the caller and reported
 * back through setCompleted.
 */
#include "Views/Onboarding/Steps/TryItOnboardingStep.h"

#include "DesignSystem/Loading/OrvaneSpinner.h"
#include "Services/OrvaneAppModel.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Onboarding/Controls/DoubleCopyKeycaps.h"
#include "Views/Onboarding/Controls/OnboardingDivider.h"
#include "Views/Onboarding/Controls/OnboardingFieldBox.h"
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"
#include "Views/Onboarding/Controls/OnboardingPanel.h"
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"
#include "Views/Onboarding/Steps/LaunchAtLoginOnboardingControl.h"
#include "Views/Onboarding/Steps/OnboardingStepLayout.h"
#include "Views/Onboarding/Steps/PreselectedSampleText.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"
#include "Views/OrvaneViewContext.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The panel's width less its padding, the symbol and the room between them.
constexpr int statusWidth = 390 - 2 * 24 - 24;

} // namespace

// The widget pointers start as null because the body creates them. The closing render() uses
// spinner_, status_, divider_ and launchControl_, so it has to stay after all four are made.
TryItOnboardingStep::TryItOnboardingStep(OrvaneAppModel& model, LaunchAtLoginController& launchAtLogin,
                                         const OrvaneViewContext& context, bool completed,
                                         std::function<void(bool)> setCompleted, QWidget* parent)
    : OnboardingStepView(parent), setCompleted_(std::move(setCompleted)), completed_(completed), sample_(nullptr),
      keycaps_(nullptr), spinner_(nullptr), status_(nullptr), divider_(nullptr), launchControl_(nullptr)
{
    auto* header = new OnboardingStepHeader(
        "sparkles.rectangle.stack", "See it in action",
        "Copy the sentence on the right twice, then watch the panel at the top of your screen.", this);
    auto* note = new OnboardingIconLabel(
        "macbook", QStringLiteral("Keep this window open — the result appears in the panel, not here."),
        OnboardingPalette::secondary, this);
    auto* left = new QWidget(this);
    left->setFixedWidth(300);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(24);
    leftLayout->addWidget(header);
    leftLayout->addWidget(note);

    auto* panel = new OnboardingPanel(this);
    panel->setFixedWidth(390);
    // Made without a parent and passed to the panel through setContent once its column is filled.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* caption = new QLabel(QStringLiteral("Copy this sentence — it is already selected"), content);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(OnboardingTypography::headline.font());
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, OnboardingPalette::primary);
    caption->setPalette(captionPalette);
    column->addWidget(caption);

    // The sample sentence's box, ringed while the sentence has the focus.
    auto* box = new OnboardingFieldBox(10, 0.05, content);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 14, 14, 14);
    sample_ = new PreselectedSampleText(QString::fromUtf8(sampleText), box);
    // A first floor for the height; the sample's own resizeEvent replaces it when the wrapped text
    // needs a different one.
    sample_->setMinimumHeight(PreselectedSampleText::minimumTextHeight);
    boxLayout->addWidget(sample_);
    box->setFocusField(sample_);
    column->addWidget(box);

    column->addSpacing(4);
    keycaps_ = new DoubleCopyKeycaps(
        context.clock, context.frameClock,
        {.keyWidth = 36, .keyHeight = 32, .symbolSize = 14, .counterSize = 12, .travel = 3}, content);
    column->addWidget(keycaps_, 0, Qt::AlignHCenter);

    auto* statusRow = new QWidget(content);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    spinner_ = new OrvaneSpinner(context.frameClock, 12, OnboardingPalette::secondary, statusRow);
    status_ = new OnboardingIconLabel("cursorarrow.click.2", {}, OnboardingPalette::secondary, statusRow);
    // render() measures the status text with this label's font, so the font must be set before the
    // first render.
    status_->label()->setFont(OnboardingTypography::body.font());
    // Equal stretches on both sides keep the spinner and text centred while the width of the line
    // changes from state to state.
    statusLayout->addStretch(1);
    statusLayout->addWidget(spinner_, 0, Qt::AlignVCenter);
    statusLayout->addWidget(status_);
    statusLayout->addStretch(1);
    column->addWidget(statusRow);

    divider_ = new OnboardingDivider(content);
    column->addWidget(divider_);
    launchControl_ = new LaunchAtLoginOnboardingControl(launchAtLogin, context.frameClock, content);
    column->addWidget(launchControl_);
    panel->setContent(content);

    layOutStepBesideItsPanel(this, left, panel);
    readFirst(header);

    // Only phases that change from now on count, not the one the panel holds as the step opens.
    lastPhase_ = model.triggerPhase();
    // lastPhase_ is set before subscribing, so handle drops a call that brings the phase already
    // held. The subscription is the last member declared and therefore the first destroyed, ahead
    // of the trial state its callback uses.
    phaseSubscription_ = model.triggerPhase.observe([this](const OrvaneTriggerPhase& phase) { handle(phase); });
    render();
}

// Feeds a changed phase to the trial, then redraws. On a page opened with completed_ true, a
// Preparing phase yields false, so the launch-at-login control disappears; a following Result
// yields true and brings it back.
void TryItOnboardingStep::handle(const OrvaneTriggerPhase& phase)
{
    // An assignment of the same phase is no change.
    if (phase == lastPhase_) {
        return;
    }
    lastPhase_ = phase;
    // This tests whether a value is present, not whether it is true. A contained false is stored
    // and reported, while nullopt leaves completed_ as it was. Preparing followed by Processing
    // reports false twice, so the callback has to accept repeats.
    if (const auto completed = trial_.handle(phase)) {
        // Stored before the callback runs, so isCompleted() already gives the new value if the
        // callback asks.
        completed_ = *completed;
        if (setCompleted_) {
            setCompleted_(*completed);
        }
    }
    render();
}

// Derives everything it shows from trial_ and completed_, so it can run after any phase. An idle
// phase following a result leaves the trial in success, and the message stays.
void TryItOnboardingStep::render()
{
    using State = TryItTrial::State;
    switch (trial_.state()) {
    case State::waiting:
        status_->set("cursorarrow.click.2", QStringLiteral("Waiting for your first double-copy…"),
                     OnboardingPalette::secondary);
        break;
    case State::working:
        status_->set("", QStringLiteral("Generating — watch the panel."), OnboardingPalette::secondary);
        break;
    case State::success:
        status_->set("checkmark.circle.fill", QStringLiteral("That's it — your first result is ready in the panel."),
                     OrvaneSystemColors::success().dark);
        break;
    case State::failure:
        status_->set(
            "exclamationmark.triangle.fill",
            QStringLiteral("Something went wrong — details are in the panel. Select the sentence and try again."),
            OrvaneSystemColors::warning().dark);
        break;
    }
    // The line takes the width its text needs, up to the panel's, and wraps beyond it.
    const QFontMetrics metrics(status_->label()->font());
    // statusWidth is 390 - 48 - 24 = 318. A text 200 wide gets a minimum of 202, and one 400 wide
    // is held at 318.
    status_->label()->setMinimumWidth(std::min(metrics.horizontalAdvance(status_->text()) + 2, statusWidth));
    // The spinner and the symbol share one place in the row: exactly one of them is shown in each
    // state.
    spinner_->setVisible(trial_.state() == State::working);
    status_->symbolView()->setVisible(trial_.state() != State::working);
    // These follow completed_ and not the trial's state, so a page opened after an earlier success
    // shows them while it still waits for a double copy.
    divider_->setVisible(completed_);
    launchControl_->setVisible(completed_);
}
