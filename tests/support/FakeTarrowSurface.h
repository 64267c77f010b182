/*
 * Plays a panel surface in memory, so a test can steer what the code using it sees and read back
 * what was asked of it. The calls expand(), compact() and hide() go through move(), which finishes
 * earlier waiting moves, logs the new one, changes the state, runs the hook and returns a task
 * that waits on a Wakeup. The lists transitions and finishedSignals_ grow together, so one index
 * means the same move in both. Hover, drag and layout grace change only through the test's
 * setters, while feedback, announcements and keyboard requests are merely logged.
 */
#pragma once

#include "Support/Published.h"
#include "Support/Wakeup.h"
#include "TarrowKit/TarrowSurfaceDriving.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// A panel surface a test drives by hand. Its state, hover, drag and layout grace are set by the
// test and published as the real surface publishes them. A move changes the state at once (and
// calls the hook of the new state when it changes) and is recorded; it finishes on the next
// event-loop turn, or, while `holdsTransitions`, when the test calls `finishTransitions()`.
// A move made while another waits supersedes it: the earlier one finishes then.
class FakeTarrowSurface final : public TarrowSurfaceDriving {
public:
    enum class Move { expand, compact, hide };

    struct Transition {
        Move move;
        // The screen the move was given, else the screen provider's.
        std::optional<TarrowScreen> screen;
        // Taken before the state changes: compact() on a hidden surface logs hidden here, and a
        // second compact() logs compact.
        TarrowState stateBefore;
        // Set on an earlier move when a later one arrives before it has finished.
        bool superseded = false;
    };

    struct FeedbackRequest {
        TarrowFeedback effect;
        QColor tint;
        double duration;
        bool repeats;
    };

    // Test controls. Each assignment publishes, as the real surface's do.
    void setState(TarrowState state) { state_ = state; }
    void setHovering(bool hovering) { isHovering_ = hovering; }
    void setDragInFlight(bool inFlight) { isDragInFlight_ = inFlight; }
    void setLayoutGraceActive(bool active) { isLayoutGraceActive_ = active; }
    // A plain flag, not a published value. The next move overwrites it with whether its target is
    // anything but hidden.
    void setHasLiveWindow(bool live) { hasLiveWindow_ = live; }
    // Publishes hidden as the intermediate hide of a conversion.
    void passThroughHidden()
    {
        // The flag is up only while the assignment runs, so code reached from it can tell this
        // hide from a real one through isPassingThroughHidden(). No hook runs, no transition is
        // logged, and the state is still hidden afterwards.
        passingThroughHidden_ = true;
        state_ = TarrowState::hidden;
        passingThroughHidden_ = false;
    }

    // Read once, near the end of move(). Clearing it later does not finish a move already held;
    // that takes finishTransitions() or another move.
    bool holdsTransitions = false;
    // Finishes every move still waiting, from the next event-loop turn.
    void finishTransitions()
    {
        // Goes through the signals of all moves so far, finished ones too, so resume() has to
        // tolerate a second call. The hold itself stays on, so later moves wait again.
        for (const auto& finished : finishedSignals_) {
            finished->resume();
        }
    }
    std::size_t waitingTransitionCount() const
    {
        // Superseded moves have finished and drop out: after two held moves in a row the count is
        // 1, not 2.
        return std::ranges::count_if(finishedSignals_, [](const auto& finished) { return !finished->isFinished(); });
    }

    std::vector<Transition> transitions;
    // Just the kinds, in call order, for comparing a whole sequence at once. Superseded moves are
    // included.
    std::vector<Move> moves() const
    {
        std::vector<Move> moves;
        for (const auto& transition : transitions) {
            moves.push_back(transition.move);
        }
        return moves;
    }
    std::vector<FeedbackRequest> feedbackRequests;
    std::vector<TarrowState> keyboardTakenIn;
    std::vector<std::string> announcements;
    int compactActivityCount = 0;

    // The contract.
    TarrowState state() const override { return state_(); }
    TarrowPublisher<TarrowState> statePublisher() override { return TarrowPublisher<TarrowState>::of(state_); }
    bool isHovering() const override { return isHovering_(); }
    TarrowPublisher<bool> isHoveringPublisher() override { return TarrowPublisher<bool>::of(isHovering_); }
    bool isDragInFlight() const override { return isDragInFlight_(); }
    TarrowPublisher<bool> isDragInFlightPublisher() override { return TarrowPublisher<bool>::of(isDragInFlight_); }

    QCoro::Task<> expand(std::optional<TarrowScreen> screen) override
    {
        return move(Move::expand, TarrowState::expanded, resolved(std::move(screen)));
    }
    QCoro::Task<> compact(std::optional<TarrowScreen> screen) override
    {
        return move(Move::compact, TarrowState::compact, resolved(std::move(screen)));
    }
    // The provider is not asked for a hide, so its logged screen is empty.
    QCoro::Task<> hide() override { return move(Move::hide, TarrowState::hidden, std::nullopt); }

    const Hook& onExpand() const override { return onExpand_; }
    void setOnExpand(Hook hook) override { onExpand_ = std::move(hook); }
    const Hook& onCompact() const override { return onCompact_; }
    void setOnCompact(Hook hook) override { onCompact_ = std::move(hook); }
    const Hook& onHide() const override { return onHide_; }
    void setOnHide(Hook hook) override { onHide_ = std::move(hook); }
    const FileDropHandler& onFileDrop() const override { return onFileDrop_; }
    void setOnFileDrop(FileDropHandler handler) override { onFileDrop_ = std::move(handler); }
    const ScreenProvider& screenProvider() const override { return screenProvider_; }
    void setScreenProvider(ScreenProvider provider) override { screenProvider_ = std::move(provider); }
    bool staysExpandedOnHoverExit() const override { return staysExpandedOnHoverExit_; }
    void setStaysExpandedOnHoverExit(bool staysExpanded) override { staysExpandedOnHoverExit_ = staysExpanded; }

    bool isLayoutGraceActive() const override { return isLayoutGraceActive_(); }
    TarrowPublisher<bool> isLayoutGraceActivePublisher() override
    {
        return TarrowPublisher<bool>::of(isLayoutGraceActive_);
    }

    TarrowPresentation presentation() const override { return presentation_; }
    void setPresentation(TarrowPresentation presentation) override { presentation_ = presentation; }
    std::optional<TarrowAppearance> chromeAppearance() const override { return chromeAppearance_; }
    void setChromeAppearance(std::optional<TarrowAppearance> appearance) override { chromeAppearance_ = appearance; }
    const TarrowBackdrop& backdrop() const override { return backdrop_; }
    void setBackdrop(TarrowBackdrop backdrop) override { backdrop_ = std::move(backdrop); }
    const TarrowTransitionConfiguration& transitionConfiguration() const override { return transitionConfiguration_; }
    void setTransitionConfiguration(TarrowTransitionConfiguration configuration) override
    {
        transitionConfiguration_ = std::move(configuration);
    }

    bool hasLiveWindow() const override { return hasLiveWindow_; }
    // Records the state each request to take the keyboard came in.
    void takeKeyboardFocus() override { keyboardTakenIn.push_back(state_()); }
    void announce(const std::string& text) override { announcements.push_back(text); }
    bool isPassingThroughHidden() const override { return passingThroughHidden_; }

    void playFeedback(TarrowFeedback effect, const QColor& tint, double duration, bool repeats) override
    {
        feedbackRequests.push_back(FeedbackRequest{effect, tint, duration, repeats});
    }
    void noteCompactActivity() override { ++compactActivityCount; }

private:
    // A screen given by the caller wins, and the provider is then not called. With neither, the
    // result is empty and is logged that way.
    std::optional<TarrowScreen> resolved(std::optional<TarrowScreen> screen) const
    {
        if (!screen && screenProvider_) {
            return screenProvider_();
        }
        return screen;
    }

    // Not a coroutine itself: the log entry, state change and hook are done before the task is
    // returned, so they happen even if nobody awaits it. For example, compact() on a hidden
    // surface sets hasLiveWindow_, publishes compact and runs onCompact_. A second compact() is
    // logged and gets its own wait, but assigns no state and runs no hook.
    QCoro::Task<> move(Move move, TarrowState target, std::optional<TarrowScreen> screen)
    {
        // Runs before the new entry is added, so a move cannot supersede itself.
        for (std::size_t index = 0; index < transitions.size(); ++index) {
            if (!finishedSignals_[index]->isFinished()) {
                transitions[index].superseded = true;
                finishedSignals_[index]->resume();
            }
        }
        transitions.push_back(Transition{move, std::move(screen), state_()});
        // A copy of the pointer, not a reference: the hook below may start another move, which
        // grows finishedSignals_ and can relocate its elements.
        auto finished = finishedSignals_.emplace_back(Wakeup::make());
        // Set before the state is assigned, so the hook already sees the window flag that fits the
        // new state.
        hasLiveWindow_ = target != TarrowState::hidden;
        if (state_() != target) {
            state_ = target;
            callHook(target);
        }
        if (!holdsTransitions) {
            // Queued, so this resume comes after the caller has its task; it needs a
            // QCoreApplication and a running event loop. The lambda shares ownership of the Wakeup
            // and does not touch the surface, so it may run after the surface is gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [finished] { finished->resume(); }, Qt::QueuedConnection);
        }
        return waitFor(finished);
    }

    // Static and taking the pointer by value, so the coroutine frame keeps the Wakeup alive
    // without depending on the surface.
    static QCoro::Task<> waitFor(std::shared_ptr<Wakeup> finished) { co_await finished->wait(); }

    void callHook(TarrowState state)
    {
        // Works on a copy, so a hook that replaces itself through its setter does not destroy the
        // function while it runs.
        Hook hook;
        switch (state) {
        case TarrowState::expanded: hook = onExpand_; break;
        case TarrowState::compact: hook = onCompact_; break;
        case TarrowState::hidden: hook = onHide_; break;
        }
        if (hook) {
            hook();
        }
    }

    Published<TarrowState> state_{TarrowState::hidden};
    Published<bool> isHovering_{false};
    Published<bool> isDragInFlight_{false};
    Published<bool> isLayoutGraceActive_{false};
    bool hasLiveWindow_ = false;
    bool passingThroughHidden_ = false;
    // One per transition: resumed when it finishes.
    std::vector<std::shared_ptr<Wakeup>> finishedSignals_;
    Hook onExpand_;
    Hook onCompact_;
    Hook onHide_;
    FileDropHandler onFileDrop_;
    ScreenProvider screenProvider_;
    bool staysExpandedOnHoverExit_ = false;
    TarrowPresentation presentation_ = TarrowPresentation::auto_;
    std::optional<TarrowAppearance> chromeAppearance_;
    TarrowBackdrop backdrop_ = TarrowBackdrop::solidBlack();
    TarrowTransitionConfiguration transitionConfiguration_;
};
