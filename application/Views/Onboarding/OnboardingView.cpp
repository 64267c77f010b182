#include "Views/Onboarding/OnboardingView.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "Views/Onboarding/Controls/OnboardingBackdrop.h"
#include "Views/Onboarding/Controls/OnboardingCloseButton.h"
#include "Views/Onboarding/Controls/OnboardingPrimaryButton.h"
#include "Views/Onboarding/Controls/OnboardingProgress.h"
#include "Views/Onboarding/Controls/OnboardingSecondaryButton.h"
#include "Views/Onboarding/Steps/AIOnboardingStep.h"
#include "Views/Onboarding/Steps/DefaultActionOnboardingStep.h"
#include "Views/Onboarding/Steps/HotkeyOnboardingStep.h"
#include "Views/Onboarding/Steps/OnboardingStepView.h"
#include "Views/Onboarding/Steps/TryItOnboardingStep.h"
#include "Views/Onboarding/Steps/WelcomeOnboardingStep.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace {

struct ForwardLabel {
    QString title;
    std::string systemImage;
};

ForwardLabel forwardLabel(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::action: return {QStringLiteral("Try it now"), "arrow.right"};
    case OnboardingStep::tryIt: return {QStringLiteral("Done"), "checkmark"};
    case OnboardingStep::welcome:
    case OnboardingStep::hotkey:
    case OnboardingStep::ai: break;
    }
    return {QStringLiteral("Continue"), "arrow.right"};
}

// The new step slides in from the side it comes from and the old one out towards the other,
// both fading.
TarrowSnapshotTransition::Look stepFarEnd(double width, bool forward, bool arriving)
{
    const double towardsTrailing = arriving == forward ? 1 : -1;
    return {.opacity = 0, .offset = QPointF(towardsTrailing * width, 0)};
}

} // namespace

OnboardingView::OnboardingView(Services services, OnboardingStep initialStep, std::function<void()> onComplete,
                               std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), services_(services),
      flow_(std::make_unique<OnboardingFlowModel>(services.preferences, services.aiConfiguration,
                                                  services.context.clock, initialStep, std::move(onComplete),
                                                  std::move(onDismiss))),
      backdrop_(new OnboardingBackdrop(services.context.frameClock, this)),
      close_(new OnboardingCloseButton(services.context.frameClock, this)),
      progress_(new OnboardingProgress(0, OnboardingFlowModel::progressTotal, services.context.frameClock, this)),
      stepArea_(new QWidget(this)), transition_(new TarrowSnapshotTransition(services.context.frameClock, stepArea_)),
      shownStep_(initialStep), footer_(new QWidget(this)),
      back_(
          new OnboardingSecondaryButton(QStringLiteral("Back"), "chevron.left", services.context.frameClock, footer_)),
      finishWithoutTrying_(new OnboardingSecondaryButton(QStringLiteral("Finish without trying"), std::nullopt,
                                                         services.context.frameClock, footer_)),
      primary_(
          new OnboardingPrimaryButton(QStringLiteral("Continue"), "arrow.right", services.context.frameClock, footer_)),
      storesObserver_(new ConnectionStoresObserver(
          services.preferences, services.aiConfiguration, [this] { renderChrome(); }, this))
{
    setFixedSize(fixedSize);
    // It holds the focus for Return only when a step offers no control; Tab never stops on it.
    setFocusPolicy(Qt::NoFocus);
    backdrop_->lower();
    auto* stepLayout = new QVBoxLayout(stepArea_);
    stepLayout->setContentsMargins(0, 0, 0, 0);

    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->addWidget(back_, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    footerRow->addWidget(finishWithoutTrying_, 0, Qt::AlignVCenter);
    footerRow->addWidget(primary_, 0, Qt::AlignVCenter);

    // Return is the window's, as its default button's: it moves on also while one of the
    // setup's buttons has the keyboard focus (Space presses that one). A control that claims
    // the key (a recording shortcut recorder) keeps it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { pressDefaultButton(); });
    }
    connect(close_, &QAbstractButton::clicked, this, [this] { flow_->dismissWithoutCompleting(); });
    connect(back_, &QAbstractButton::clicked, this, [this] { flow_->moveBack(); });
    connect(finishWithoutTrying_, &QAbstractButton::clicked, this, [this] { flow_->completeOnboarding(); });
    connect(primary_, &QAbstractButton::clicked, this, [this] {
        // The stores may have changed since the button was last drawn.
        if (flow_->canUsePrimaryAction()) {
            flow_->moveForward();
        } else {
            renderChrome();
        }
    });
    flow_->onChange = [this] {
        if (flow_->step() != shownStep_) {
            showStep(!TarrowMotionPreference::shared().reduceMotion());
        }
        renderChrome();
    };

    showStep(false);
    renderChrome();
    placeChildren();
}

OnboardingView::~OnboardingView()
{
    // The steps go before the flow they report to.
    delete step_;
    step_ = nullptr;
}

std::unique_ptr<OnboardingStepView> OnboardingView::makeStep(OnboardingStep step)
{
    const OrvaneViewContext& context = services_.context;
    switch (step) {
    case OnboardingStep::welcome:
        return std::make_unique<WelcomeOnboardingStep>(
            context, [this] { flow_->moveForward(); }, [this] { flow_->dismissWithoutCompleting(); });
    case OnboardingStep::hotkey:
        return std::make_unique<HotkeyOnboardingStep>(services_.appState, context.frameClock, nullptr,
                                                      services_.keyMonitoring);
    case OnboardingStep::ai:
        return std::make_unique<AIOnboardingStep>(services_.preferences, services_.aiConfiguration, context);
    case OnboardingStep::action:
        return std::make_unique<DefaultActionOnboardingStep>(services_.preferences, context.frameClock);
    case OnboardingStep::tryIt:
        return std::make_unique<TryItOnboardingStep>(services_.model, services_.launchAtLogin, context,
                                                     flow_->trialCompleted(),
                                                     [this](bool completed) { flow_->setTrialCompleted(completed); });
    }
    return nullptr;
}

void OnboardingView::showStep(bool animated)
{
    const bool forward = flow_->isMovingForward();
    const double width = stepArea_->width() > 0 ? stepArea_->width() : fixedSize.width() - 2 * margin;
    const std::optional<TarrowAnimation> animation =
        animated ? std::optional(OnboardingMotion::navigation) : std::nullopt;
    if (OnboardingStepView* leaving = std::exchange(step_, nullptr)) {
        transition_->remove(leaving, stepFarEnd(width, forward, false), animation);
        leaving->hide();
        // Its own button may be what moved the flow on: it goes once that click is done.
        leaving->deleteLater();
    }
    shownStep_ = flow_->step();
    step_ = makeStep(shownStep_).release();
    step_->setParent(stepArea_);
    stepArea_->layout()->addWidget(step_);
    step_->show();
    transition_->insert(step_, stepFarEnd(width, forward, true), animation);
    transition_->raise();
    focusStep();
}

void OnboardingView::focusStep()
{
    if (QWidget* first = step_->firstFocus()) {
        // The person goes on with the keyboard from there, also when the window opens with it.
        TarrowKeyboardFocus::give(*first);
        return;
    }
    setFocus(Qt::OtherFocusReason);
}

void OnboardingView::renderChrome()
{
    const OnboardingStep step = flow_->step();
    const bool welcome = step == OnboardingStep::welcome;
    progress_->setVisible(!welcome);
    footer_->setVisible(!welcome);
    if (!welcome) {
        progress_->setCurrent(rawValue(step) - 1);
    }
    finishWithoutTrying_->setVisible(step == OnboardingStep::tryIt && !flow_->trialCompleted());
    const ForwardLabel label = forwardLabel(step);
    primary_->setLabel(label.title, label.systemImage);
    primary_->setEnabled(flow_->canUsePrimaryAction());
    placeChildren();
}

bool OnboardingView::pressDefaultButton()
{
    if (QAbstractButton* own = step_->defaultButton()) {
        own->click();
        return true;
    }
    if (!flow_->canUsePrimaryAction()) {
        renderChrome();
        return false;
    }
    primary_->click();
    return true;
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        pressDefaultButton();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void OnboardingView::placeChildren()
{
    backdrop_->setGeometry(rect());
    close_->move(margin, margin + (topBarHeight - close_->height()) / 2);
    const QSize progressSize = progress_->sizeHint();
    progress_->setGeometry((width() - progressSize.width()) / 2, margin + (topBarHeight - progressSize.height()) / 2,
                           progressSize.width(), progressSize.height());
    const bool hasFooter = flow_->step() != OnboardingStep::welcome;
    const int stepTop = margin + topBarHeight;
    const int stepBottom = height() - margin - (hasFooter ? footerHeight + footerSpacing : 0);
    stepArea_->setGeometry(margin, stepTop, width() - 2 * margin, stepBottom - stepTop);
    transition_->setGeometry(stepArea_->rect());
    // The forward button keeps room for its focus ring beyond the footer's edges.
    const int ring = OnboardingPrimaryButton::ringRoom;
    footer_->setGeometry(margin, height() - margin - footerHeight - ring, width() - 2 * margin + ring,
                         footerHeight + 2 * ring);
}
