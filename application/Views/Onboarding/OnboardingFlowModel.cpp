/*
 * Drives the setup steps: it holds the current step, decides whether the forward button works, and
 * tells its listener through onChange after a move. The AI step is the involved one, since leaving
 * it may wait for a key to be stored or follow by itself after a ChatGPT sign-in. Both waits run
 * as coroutines with a token in a member and a lifetime watcher, and cancelPendingAdvance ends
 * them together. A snapshot of the AI selection, taken on entering that step, lets an unfinished
 * sign-in be undone when the person goes back, dismisses or completes.
 */
#include "Views/Onboarding/OnboardingFlowModel.h"

#include "Domain/ChatGPTLoginSource.h"
#include "Services/AIConfigurationStore.h"
#include "Services/AppPreferencesStore.h"
#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowAnimation/TarrowMotionPreference.h"

#include <utility>
#include <variant>

OnboardingFlowModel::OnboardingFlowModel(AppPreferencesStore& preferences, AIConfigurationStore& aiConfiguration,
                                         Clock& clock, OnboardingStep initialStep, std::function<void()> onComplete,
                                         std::function<void()> onDismiss)
    : preferences_(preferences), aiConfiguration_(aiConfiguration), clock_(clock), onComplete_(std::move(onComplete)),
      onDismiss_(std::move(onDismiss)), step_(initialStep)
      // Only a sign-in that finishes from now on counts, not the one already recorded.
      ,
      loginSuccessSubscription_(aiConfiguration.lastChatGPTLoginSuccess.observe(
          [this](const std::optional<ChatGPTLoginSuccess>& success) { handleChatGPTLoginSuccess(success); }))
{
}

OnboardingFlowModel::~OnboardingFlowModel()
{
    cancelPendingAdvance();
}

void OnboardingFlowModel::setTrialCompleted(bool completed)
{
    if (trialCompleted_ == completed) {
        return;
    }
    trialCompleted_ = completed;
    notify();
}

bool OnboardingFlowModel::isChatGPTSignInChosen() const
{
    return preferences_.provider() == AIProvider::openAI
           && preferences_.openAIAuthMethod() == AIAuthMethod::chatGPTOAuth;
}

bool OnboardingFlowModel::isSignedIn() const
{
    return std::holds_alternative<ChatGPTConnectionState::Connected>(aiConfiguration_.openAIChatGPTConnection().value);
}

// Answers for the current step only. moveForward asks it too, so a disabled button and a refused
// move cannot disagree.
bool OnboardingFlowModel::canUsePrimaryAction() const
{
    switch (step_) {
    case OnboardingStep::ai:
        if (isChatGPTSignInChosen()) {
            return isSignedIn();
        }
        // Continue waits for the key being stored (the keyring may be asking the person).
        return !pendingKeySave_ && aiConfiguration_.hasUsableToken(preferences_.provider());
    case OnboardingStep::tryIt: return trialCompleted_;
    case OnboardingStep::welcome:
    case OnboardingStep::hotkey:
    case OnboardingStep::action: return true;
    }
    return true;
}

void OnboardingFlowModel::moveForward()
{
    // A disabled forward button does nothing, whatever presses it.
    if (!canUsePrimaryAction()) {
        return;
    }
    switch (step_) {
    case OnboardingStep::welcome: go(OnboardingStep::hotkey, true); return;
    case OnboardingStep::hotkey:
        // Taken before the AI step can change anything, so there is a selection to go back to.
        aiSelectionSnapshot_ = AISelectionSnapshot::of(preferences_);
        go(OnboardingStep::ai, true);
        return;
    case OnboardingStep::ai:
        if (isChatGPTSignInChosen()) {
            // The sign-in is finished, so the choice stands and a later restore must not undo it.
            aiSelectionSnapshot_.reset();
            go(OnboardingStep::action, true);
            return;
        }
        // A second Continue while the key is being stored writes nothing more.
        if (pendingKeySave_) {
            return;
        }
        // Set before the save starts, because a save that finishes without waiting clears it again
        // inside the call. The check after the call tells the two cases apart: still set means
        // waiting.
        pendingKeySave_ = CancellationToken();
        {
            // Started at once: the write takes its place in the keyring's line now.
            QCoro::Task<> save = saveKeyThenAdvance(this, lifetime_.watcher(), *pendingKeySave_);
        }
        // Still waiting for the keyring: the footer shows Continue disabled meanwhile.
        if (pendingKeySave_) {
            // Remembers that the listener was told about the wait, so the end of the save knows
            // whether it has to notify again.
            keySaveShown_ = true;
            notify();
        }
        return;
    case OnboardingStep::action: go(OnboardingStep::tryIt, true); return;
    case OnboardingStep::tryIt: completeOnboarding(); return;
    }
}

// The model is a bare pointer that may be gone after the await, so the watcher is asked first and
// nothing of the model is touched before that.
QCoro::Task<> OnboardingFlowModel::saveKeyThenAdvance(OnboardingFlowModel* model, LifetimeGuard::Watcher watcher,
                                                      CancellationToken token)
{
    const bool saved = co_await model->aiConfiguration_.saveToken(model->preferences_.provider(), true, token);
    if (!watcher.isAlive() || token.isCancelled()) {
        co_return;
    }
    // Cleared before any notification, since canUsePrimaryAction refuses the AI step while it is
    // set.
    model->pendingKeySave_.reset();
    const bool wasShown = std::exchange(model->keySaveShown_, false);
    // The person may have left the step while the keyring answered.
    if (!saved || model->step_ != OnboardingStep::ai) {
        if (wasShown) {
            model->notify();
        }
        co_return;
    }
    model->aiSelectionSnapshot_.reset();
    model->go(OnboardingStep::action, true);
}

// Leaving the AI step backwards first stops the waits and the sign-in, then restores the earlier
// selection, so the restore looks at the state after the cancel. On the welcome step nothing
// moves.
void OnboardingFlowModel::moveBack()
{
    if (step_ == OnboardingStep::ai) {
        cancelPendingAdvance();
        aiConfiguration_.cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
        restoreIncompleteOAuthSelection();
    }
    if (step_ == OnboardingStep::welcome) {
        return;
    }
    // Relies on the steps' raw values being consecutive in display order; from action this gives
    // ai.
    go(static_cast<OnboardingStep>(rawValue(step_) - 1), false);
}

void OnboardingFlowModel::dismissWithoutCompleting()
{
    cancelPendingAdvance();
    aiConfiguration_.cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
    restoreIncompleteOAuthSelection();
    if (onDismiss_) {
        // Comes last, because the callback may destroy this model.
        onDismiss_();
    }
}

// Stops the pending waits only; a running sign-in and the selection are left alone.
void OnboardingFlowModel::viewDidDisappear()
{
    cancelPendingAdvance();
}

void OnboardingFlowModel::completeOnboarding()
{
    cancelPendingAdvance();
    aiConfiguration_.cancelChatGPTLogin(ChatGPTLoginSource::onboarding);
    restoreIncompleteOAuthSelection();
    // Recorded before the callbacks, so completion is stored even if one of them ends the model.
    preferences_.hasCompletedOnboarding.set(true);
    // Either callback may end this model (closing the window drops the flow).
    const auto watcher = lifetime_.watcher();
    // A copy, because the member would be destroyed with the model while its own function is still
    // running.
    const auto onDismiss = onDismiss_;
    if (onComplete_) {
        onComplete_();
    }
    if (watcher.isAlive() && onDismiss) {
        onDismiss();
    }
}

// Step and direction are both set before the notification, so a listener reads a matching pair.
void OnboardingFlowModel::go(OnboardingStep next, bool forward)
{
    isMovingForward_ = forward;
    step_ = next;
    notify();
}

void OnboardingFlowModel::notify()
{
    if (onChange) {
        onChange();
    }
}

// The snapshot is dropped only once it has been restored; otherwise it stays for a later attempt.
void OnboardingFlowModel::restoreIncompleteOAuthSelection()
{
    if (aiSelectionSnapshot_ && aiSelectionSnapshot_->restoreIfSignInUnfinished(preferences_, aiConfiguration_)) {
        aiSelectionSnapshot_.reset();
    }
}

// Moves on after a short delay, but only for a sign-in begun in this setup, with the AI step
// showing and ChatGPT still chosen. A newer success replaces the pending advance, so two never run
// at once.
void OnboardingFlowModel::handleChatGPTLoginSuccess(const std::optional<ChatGPTLoginSuccess>& success)
{
    if (!success || success->source != ChatGPTLoginSource::onboarding || step_ != OnboardingStep::ai
        || !isChatGPTSignInChosen()) {
        return;
    }
    cancelPendingAdvance();
    const double delay =
        TarrowMotionPreference::shared().reduceMotion() ? reducedMotionSignInAdvanceDelay : signInAdvanceDelay;
    pendingAdvance_ = CancellationToken();
    startDetached([this, delay = secondsDuration(delay), watcher = lifetime_.watcher(), token = *pendingAdvance_] {
        return advanceAfter(this, delay, watcher, token);
    });
}

QCoro::Task<> OnboardingFlowModel::advanceAfter(OnboardingFlowModel* model, Clock::Duration delay,
                                                LifetimeGuard::Watcher watcher, CancellationToken token)
{
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    try {
        co_await model->clock_.sleep(delay, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // The sleep can also end normally after a cancel or after the model's end, so both are checked
    // again.
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    model->pendingAdvance_.reset();
    // The step or the connection may have changed during the delay; then the advance is simply
    // dropped.
    if (model->step_ == OnboardingStep::ai && model->canUsePrimaryAction()) {
        model->moveForward();
    }
}

// Each token is taken out of its member before it is cancelled, so code resumed by the cancel
// already finds nothing pending, and repeated calls do no harm.
void OnboardingFlowModel::cancelPendingAdvance()
{
    if (auto pending = std::exchange(pendingAdvance_, std::nullopt)) {
        pending->cancel();
    }
    // A key save waiting for the keyring (an unlock prompt, say) stops with it.
    if (auto pending = std::exchange(pendingKeySave_, std::nullopt)) {
        pending->cancel();
    }
    // A cancelled save returns before it would clear this flag, so it is cleared here.
    keySaveShown_ = false;
}
