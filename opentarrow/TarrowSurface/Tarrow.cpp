/*
 * Runs the transitions between hidden, compact and expanded, and connects the observers that react
 * to each state. A request becomes a body with its own generation number and cancellation token;
 * it starts detached, while the caller waits on a Wakeup until the body ends. Bodies share the
 * state, the window and the current generation, so after a wait they check that the controller is
 * alive, and then that they are still current, before they touch any of these again. Teardown
 * cancels the waits and releases the view before the window.
 */
#include "TarrowSurface/Tarrow.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/TarrowWaitDuration.h"

#include <memory>

namespace {

// Removes consecutive repeats from the state observations that want distinct states.
std::function<void(const TarrowState&)> distinctStates(std::optional<TarrowState> last,
                                                       std::function<void(TarrowState)> observer)
{
    // Held by a shared pointer because copies of a std::function must share one memory of the last
    // state. Starting from hidden, the sequence hidden, compact, compact, expanded reaches the
    // observer as compact, expanded.
    auto lastSeen = std::make_shared<std::optional<TarrowState>>(last);
    return [lastSeen, observer = std::move(observer)](const TarrowState& state) {
        // An empty optional differs from every state, so without a starting value the first state
        // is passed on.
        if (*lastSeen != state) {
            *lastSeen = state;
            observer(state);
        }
    };
}

} // namespace

Tarrow::Tarrow(Environment environment, TarrowHoverBehavior hoverBehavior, TarrowStyle style,
               std::optional<TarrowCompactIdleDimming> compactIdleDimming,
               TarrowAttachedAccessoryStyle attachedAccessoryStyle, Content content)
    : Tarrow(std::move(environment), hoverBehavior, style, std::move(compactIdleDimming), attachedAccessoryStyle,
             std::move(content), false, false)
{
}

std::unique_ptr<Tarrow> Tarrow::withoutCompactContent(Environment environment, TarrowHoverBehavior hoverBehavior,
                                                      TarrowStyle style,
                                                      std::optional<TarrowCompactIdleDimming> compactIdleDimming,
                                                      TarrowAttachedAccessoryStyle attachedAccessoryStyle,
                                                      std::unique_ptr<QWidget> expanded)
{
    Content content;
    content.expanded = std::move(expanded);
    // Uses new because std::make_unique cannot reach the private constructor.
    return std::unique_ptr<Tarrow>(new Tarrow(std::move(environment), hoverBehavior, style,
                                              std::move(compactIdleDimming), attachedAccessoryStyle, std::move(content),
                                              true, true));
}

Tarrow::Tarrow(Environment environment, TarrowHoverBehavior hoverBehavior, TarrowStyle style,
               std::optional<TarrowCompactIdleDimming> compactIdleDimming,
               TarrowAttachedAccessoryStyle attachedAccessoryStyle, Content content, bool disableCompactLeading,
               bool disableCompactTrailing)
    : environment_(std::move(environment)), style_(style), hoverBehavior_(hoverBehavior),
      compactIdleDimming_(std::move(compactIdleDimming)), content_(std::move(content)),
      attachedAccessoryStyle_(attachedAccessoryStyle), disableCompactLeading_(disableCompactLeading),
      disableCompactTrailing_(disableCompactTrailing), windowContentOpacity_(environment_.frameClock, 1.0)
{
    // Opacity changes made while no window exists are dropped here; initializeWindow sets the
    // value again for each new window.
    windowContentOpacity_.setOnChange([this](const double& opacity) {
        if (window_) {
            window_->setContentOpacity(opacity);
        }
    });
    windowContentOpacity_.setOnFinished([this] { finishWindowFades(); });

    // The observers below run in this order on every state assignment.
    cancellables_.push_back(environment_.screens.observeParameterChanges([this] { handleScreenParametersChange(); }));
    cancellables_.push_back(state_.sinkRemovingDuplicates([this](const TarrowState& state) {
        if (state != TarrowState::hidden) {
            replayPendingFeedback(environment_.currentDate());
        }
    }));
    // Seeded with the state at construction, so the first hook call comes with the first real
    // change. Focus is released before the hook runs.
    cancellables_.push_back(state_.observe(distinctStates(state_(), [this](TarrowState state) {
        // A panel that a click focused gives the focus back as it collapses or hides.
        if (state != TarrowState::expanded && window_) {
            window_->releaseFocus();
        }
        callHook(state);
    })));
    cancellables_.push_back(state_.sinkRemovingDuplicates([this](const TarrowState& state) {
        if (state != TarrowState::expanded) {
            endLayoutGrace();
        }
    }));
    cancellables_.push_back(state_.sinkRemovingDuplicates(
        [this](const TarrowState& state) { handleCompactIdleDimmingStateChange(state); }));
}

Tarrow::~Tarrow()
{
    // Tasks hold only a watcher of this object and end at their next step; cancel their
    // waits so they get there now.
    if (transitionTask_) {
        transitionTask_->token.cancel();
    }
    for (const auto* task : {&feedbackClearTask_, &layoutGraceTask_, &compactIdleDimmingTask_}) {
        if (*task) {
            (*task)->cancel();
        }
    }
    // The subscriptions go first, so no observer runs while the rest is being torn down.
    cancellables_.clear();
    backSwipeMonitor_.reset();
    // The view reads the controller, so it is deleted while the fields are still intact, and
    // before its window.
    delete rootView_.data();
    window_.reset();
    // Lets a hide suspended in its fade finish instead of waiting forever; its token is already
    // cancelled, so it does not go on to deinitializeWindow.
    for (const auto& waiter : std::exchange(windowFadeWaiters_, {})) {
        waiter->resume();
    }
}

// MARK: Transitions

QCoro::Task<> Tarrow::expand(std::optional<TarrowScreen> screen)
{
    // The screen is settled when the request is made, not when the body starts. Without one the
    // method returns before runTransition, so a transition in flight carries on undisturbed.
    auto target = screen ? std::move(screen) : resolvedScreen();
    if (!target) {
        co_return;
    }
    const bool skipHide = transitionConfiguration_.skipIntermediateHides;
    auto finished =
        runTransition([target = *target, skipHide](Tarrow& tarrow, int generation, CancellationToken token) {
            return tarrow._expand(target, skipHide, generation, std::move(token));
        });
    // This wait also ends when a newer request supersedes this one, so returning does not prove
    // that the surface is expanded.
    co_await finished->wait();
}

QCoro::Task<> Tarrow::compact(std::optional<TarrowScreen> screen)
{
    auto target = screen ? std::move(screen) : resolvedScreen();
    if (!target) {
        co_return;
    }
    // Copied now, so a configuration set before the body starts does not change how this request
    // converts.
    const bool skipHide = transitionConfiguration_.skipIntermediateHides;
    auto finished =
        runTransition([target = *target, skipHide](Tarrow& tarrow, int generation, CancellationToken token) {
            return tarrow._compact(target, skipHide, generation, std::move(token));
        });
    co_await finished->wait();
}

QCoro::Task<> Tarrow::hide()
{
    auto finished = runTransition([](Tarrow& tarrow, int generation, CancellationToken token) {
        return tarrow._hide(generation, std::move(token));
    });
    co_await finished->wait();
}

std::shared_ptr<Wakeup> Tarrow::runTransition(TransitionBody body)
{
    // Expand and then compact in one turn take, say, generations 1 and 2. Compact cancels the
    // token of 1, and when body 1 starts, isCurrent(1) is false and it returns without touching
    // the state.
    const int generation = ++transitionGeneration_;
    if (transitionTask_) {
        transitionTask_->token.cancel();
    }
    CancellationToken token;
    transitionTask_ = TransitionTask{generation, token};
    auto finished = Wakeup::make();
    // The body starts once the current main-thread work has returned, so of several requests
    // made in one turn only the last runs past its first check.
    startDetached([this, watcher = lifetime_.watcher(), body = std::move(body), generation, token, finished] {
        return runTransitionTask(this, watcher, body, generation, token, finished);
    });
    return finished;
}

// Static, with its arguments by value: they live in the coroutine frame, so the watcher and the
// Wakeup stay usable after the controller is gone. The pointer may be followed only after the
// watcher has answered.
QCoro::Task<> Tarrow::runTransitionTask(Tarrow* tarrow, LifetimeGuard::Watcher watcher, TransitionBody body,
                                        int generation, CancellationToken token, std::shared_ptr<Wakeup> finished)
{
    if (watcher.isAlive()) {
        try {
            co_await body(*tarrow, generation, token);
        } catch (const CancellationError&) {
        }
        // Only the current transition clears the slot. If generation 1 ends after 2 has started,
        // the slot holds the token of 2, which a later request still needs in order to cancel it.
        if (watcher.isAlive() && tarrow->isCurrent(generation)) {
            tarrow->transitionTask_.reset();
        }
    }
    // Outside the alive check, so the caller is woken even when the controller was destroyed
    // meanwhile.
    finished->resume();
}

void Tarrow::supersedeInFlightTransition()
{
    // The new number makes the old body fail its next isCurrent check; cancelling the token ends
    // its sleep now, so it gets there without waiting out the full duration.
    ++transitionGeneration_;
    if (transitionTask_) {
        transitionTask_->token.cancel();
    }
    transitionTask_.reset();
}

QCoro::Task<> Tarrow::settle(Clock& clock, double seconds, CancellationToken token)
{
    // Cancellation is swallowed, so a return does not tell whether the time has passed; callers
    // with more steps to do test the token themselves.
    try {
        co_await clock.sleep(TarrowWaitDuration::of(seconds), std::move(token));
    } catch (const CancellationError&) {
    }
}

QCoro::Task<bool> Tarrow::sleepUntilMovableDeadline(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock,
                                                    CancellationToken token,
                                                    std::optional<Clock::Instant> Tarrow::*deadline)
{
    while (true) {
        // The watcher is asked before the deadline is read, because the deadline is a field of the
        // controller.
        if (token.isCancelled() || !watcher.isAlive() || !(tarrow->*deadline)) {
            co_return false;
        }
        // Read afresh on each round. If the deadline moves from 10 to 12 during the sleep, the
        // loop wakes at 10, sees 12 and sleeps again. If it moves from 10 to 8, that is noticed at
        // 10, since the running sleep is not shortened.
        const auto instant = *(tarrow->*deadline);
        if (instant <= clock.now()) {
            co_return true;
        }
        try {
            co_await clock.sleepUntil(instant, token);
        } catch (const CancellationError&) {
            co_return false;
        }
    }
}

void Tarrow::setStateAnimated(TarrowState state, const TarrowAnimation& animation)
{
    TarrowTransaction::with(animation, [&] { state_ = state; });
}

QCoro::Task<> Tarrow::_expand(TarrowScreen screen, bool skipHide, int generation, CancellationToken token)
{
    if (!isCurrent(generation)) {
        co_return;
    }
    if (feedbackEvent_() && feedbackEvent_()->repeats) {
        feedbackEvent_ = std::nullopt;
    }
    // Cleared before the state changes, or the observer that replays pending feedback would start
    // it as soon as the surface leaves hidden.
    if (pendingFeedback_ && pendingFeedback_->repeats) {
        pendingFeedback_.reset();
    }
    co_await moveToVisibleState(TarrowState::expanded, std::move(screen), skipHide, generation, std::move(token));
}

QCoro::Task<> Tarrow::_compact(TarrowScreen screen, bool skipHide, int generation, CancellationToken token)
{
    if (!isCurrent(generation)) {
        co_return;
    }
    // With one slot still enabled the surface does compact. The hide keeps the same generation and
    // token, so it counts as this transition and can be superseded like it.
    if (disableCompactLeading_ && disableCompactTrailing_) {
        co_await _hide(generation, std::move(token));
        co_return;
    }
    co_await moveToVisibleState(TarrowState::compact, std::move(screen), skipHide, generation, std::move(token));
}

// Takes one of three ways: nothing when the target already shows on this screen, a conversion when
// another visible state shows there, and a new window when the surface is hidden or on another
// screen.
QCoro::Task<> Tarrow::moveToVisibleState(TarrowState target, TarrowScreen screen, bool skipHide, int generation,
                                         CancellationToken token)
{
    const auto watcher = lifetime_.watcher();
    Clock& clock = environment_.clock;
    const bool onLiveWindow = isWindowOn(screen);
    if (state_() == target && onLiveWindow) {
        co_return;
    }
    if (state_() != TarrowState::hidden && onLiveWindow) {
        if (!skipHide) {
            // Marked before the state is assigned, so observers of that change can already tell
            // this passing hide from a real one through isPassingThroughHidden.
            passingThroughHiddenGeneration_ = generation;
            setStateAnimated(TarrowState::hidden, transitionConfiguration_.effectiveClosingAnimation());
            co_await settle(clock, transitionConfiguration_.intermediateHideDuration(), token);
            if (!watcher.isAlive()) {
                co_return;
            }
            // A newer conversion may have put its own generation here during the wait; that mark
            // must stay.
            if (passingThroughHiddenGeneration_ == generation) {
                passingThroughHiddenGeneration_.reset();
            }
            // Whatever replaces the window from outside this body also raises the generation, so
            // passing this check means that the window from before the wait is still the live one.
            if (!isCurrent(generation) || token.isCancelled() || state_() != TarrowState::hidden) {
                co_return;
            }
        }
        setStateAnimated(target, transitionConfiguration_.effectiveConversionAnimation());
        co_await settle(clock, transitionConfiguration_.conversionSettleDuration(), token);
        co_return;
    }
    initializeWindow(screen, false);
    // The state is set before the window comes to the front, so the content fades in already
    // heading for its target form.
    setStateAnimated(target, transitionConfiguration_.effectiveOpeningAnimation());
    showWindow();
    co_await settle(clock, transitionConfiguration_.openSettleDuration(), token);
}

QCoro::Task<> Tarrow::_hide(int generation, CancellationToken token)
{
    const auto watcher = lifetime_.watcher();
    Clock& clock = environment_.clock;
    if (!isCurrent(generation) || state_() == TarrowState::hidden) {
        co_return;
    }
    if (hoverBehavior_.contains(TarrowHoverBehavior::keepVisible()) && isHovering_()) {
        // Looks again every 0.1 seconds while the pointer stays over the surface. A newer request
        // or a cancelled token ends the loop too, which is why all conditions are tested again
        // after it.
        while (isCurrent(generation) && isHovering_() && !token.isCancelled()) {
            co_await settle(clock, keepVisiblePollInterval, token);
            if (!watcher.isAlive()) {
                co_return;
            }
        }
        if (!isCurrent(generation) || token.isCancelled() || state_() == TarrowState::hidden) {
            co_return;
        }
    }
    TarrowTransaction::with(transitionConfiguration_.effectiveClosingAnimation(), [&] {
        state_ = TarrowState::hidden;
        // Cleared together with the state, so a surface that is closing no longer counts as
        // hovered, for instance in the back-swipe predicate.
        isHovering_ = false;
    });
    co_await settle(clock, transitionConfiguration_.intermediateHideDuration(), token);
    if (!watcher.isAlive() || !isCurrent(generation) || token.isCancelled()) {
        co_return;
    }
    co_await fadeOutWindow();
    // An expand during the fade replaces the window, which also wakes this wait. If the hide was
    // generation 4 and the expand is 5, isCurrent(4) is false and the new window is not torn down.
    if (watcher.isAlive() && isCurrent(generation) && !token.isCancelled()) {
        deinitializeWindow();
    }
}

void Tarrow::startTransitionOnCurrentScreen(TarrowState target)
{
    // The live window's screen comes before the host's choice here, unlike in resolvedScreen, so
    // the surface changes its form where it stands.
    auto screen = liveWindowScreen();
    if (!screen) {
        screen = resolvedScreen();
    }
    if (!screen) {
        return;
    }
    // Passes true for skipHide whatever the configuration says, so a visible surface converts
    // directly. The returned Wakeup is dropped, as nobody waits for the end.
    runTransition([target, screen = *screen](Tarrow& tarrow, int generation, CancellationToken token) {
        return target == TarrowState::expanded ? tarrow._expand(screen, true, generation, std::move(token))
                                               : tarrow._compact(screen, true, generation, std::move(token));
    });
}
