/*
 * Hosts the AI step above a Continue button and decides when setup may go on from it. Changes in
 * the stores lead to refresh, which enables the button by canContinue; a click or Return leads to
 * continueFromStep, which checks again, saves a key where one is used and then calls the owner.
 * Children are placed by hand, without a layout, on every resize and layout request.
 */
#include "Views/Onboarding/OnboardingAIStepPage.h"

#include "Domain/AIConnectionOptionSelection.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Views/Onboarding/AIOnboardingConnectionPanel.h"
#include "Views/Onboarding/AIOnboardingStep.h"
#include "Views/Onboarding/OnboardingPrimaryButton.h"
#include "Views/Settings/ConnectionStoresObserver.h"

#include <QKeyEvent>

#include <algorithm>

// observer_ is made last, so the button its callback enables already exists. The explicit refresh
// sets the first state without waiting for a change.
OnboardingAIStepPage::OnboardingAIStepPage(AppPreferencesStore& preferences, AIConfigurationStore& configuration,
                                           const OrvaneViewContext& context, std::function<void()> onContinue,
                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , preferences_(preferences)
    , configuration_(configuration)
    , onContinue_(std::move(onContinue))
    , onDismiss_(std::move(onDismiss))
    , step_(new AIOnboardingStep(preferences, configuration, context, this))
    , continue_(new OnboardingPrimaryButton(QStringLiteral("Continue"), "arrow.right", context.frameClock, this))
    , observer_(new ConnectionStoresObserver(preferences, configuration, [this] { refresh(); }, this))
{
    // Lets the page itself hold the focus, so its key handling works when no child has it.
    setFocusPolicy(Qt::StrongFocus);
    connect(continue_, &QAbstractButton::clicked, this, [this] { continueFromStep(); });
    refresh();
}

bool OnboardingAIStepPage::event(QEvent* event)
{
    // A step that grows or shrinks asks its parent to lay it out again.
    if (event->type() == QEvent::LayoutRequest) {
        placeChildren();
    }
    return QWidget::event(event);
}

bool OnboardingAIStepPage::canContinue(const AppPreferencesStore& preferences, const AIConfigurationStore& configuration)
{
    if (connectionOption(preferences) == AIConnectionOption::chatGPT) {
        return std::holds_alternative<ChatGPTConnectionState::Connected>(configuration.openAIChatGPTConnection().value);
    }
    return configuration.hasUsableToken(preferences.provider());
}

void OnboardingAIStepPage::refresh()
{
    continue_->setEnabled(canContinue(preferences_, configuration_));
}

void OnboardingAIStepPage::continueFromStep()
{
    // The stores may have changed since the last refresh.
    if (!canContinue(preferences_, configuration_)) {
        refresh();
        return;
    }
    // The order of the test matters: a ChatGPT connection has no key to store and never reaches
    // saveToken. A failed save ends here without calling the owner.
    if (connectionOption(preferences_) != AIConnectionOption::chatGPT
        && !configuration_.saveToken(preferences_.provider(), true)) {
        return;
    }
    if (onContinue_) {
        onContinue_();
    }
}

void OnboardingAIStepPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void OnboardingAIStepPage::placeChildren()
{
    // The step's 308 points are centred between the top margin and the footer; a step that
    // grows past them grows downwards, so nothing above moves.
    const int ring = OnboardingPrimaryButton::ringRoom;
    const QSize button = continue_->sizeHint();
    // The button's size includes room for a focus ring on each side. Adding ring pushes that room
    // past the margins, so the visible button, not its ring, lines up with them.
    continue_->setGeometry(width() - margin - button.width() + ring, height() - footerMargin - button.height() + ring,
                           button.width(), button.height());
    const int footerTop = continue_->y() + ring;
    const int stepHeight = std::max(step_->sizeHint().height(), AIOnboardingConnectionPanel::panelSize.height());
    // With the footer at 500 and a panel height of 308, top is 40 + (500 - 40 - 308) / 2 = 116.
    // With the footer at 300 it would be 16, so the line below holds it at 40.
    const int top = topMargin + (footerTop - topMargin - AIOnboardingConnectionPanel::panelSize.height()) / 2;
    step_->setGeometry(margin, std::max(topMargin, top), width() - 2 * margin, stepHeight);
}

void OnboardingAIStepPage::keyPressEvent(QKeyEvent* event)
{
    // The Enter key of the number pad carries KeypadModifier and has to count as unmodified.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepted even when the page cannot continue, so Return does not travel on to the parent.
        event->accept();
        if (canContinue(preferences_, configuration_)) {
            // Shows the button going down and clicks it a moment later, through the same handler
            // as the mouse.
            continue_->animateClick();
        }
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (onDismiss_) {
            onDismiss_();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}
