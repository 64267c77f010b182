#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/Date.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "Support/Subscription.h"
#include "Support/Wakeup.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/TarrowSurfaceDriving.h"
#include "TarrowSurface/TarrowAttachedAccessoryStyle.h"
#include "TarrowSurface/TarrowBackSwipeMonitor.h"
#include "TarrowSurface/TarrowChromeForm.h"
#include "TarrowSurface/TarrowCompactIdleDimming.h"
#include "TarrowSurface/TarrowDragDestination.h"
#include "TarrowSurface/TarrowFeedbackEvent.h"
#include "TarrowSurface/TarrowHaptics.h"
#include "TarrowSurface/TarrowHoverBehavior.h"
#include "TarrowSurface/TarrowPanelWindowFactory.h"
#include "TarrowSurface/TarrowScreens.h"
#include "TarrowSurface/TarrowStyle.h"

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The controller of the panel surface: one per panel, on the main thread. It owns the panel
// window, publishes what the surface view draws, and moves between hidden, compact and
// expanded through transitions that run one at a time: every new request voids the one in
// flight through a generation number, and the voided one stops at its next step without
// touching the state again.
class Tarrow final : public TarrowSurfaceDriving, public TarrowDragDestination {
public:
    // What the controller works with; everything here outlives it.
    struct Environment {
        Clock& clock;
        TarrowFrameClock& frameClock;
        TarrowScreens& screens;
        TarrowPanelWindowFactory& windowFactory;
        TarrowHaptics* haptics = nullptr;
        std::function<Date()> currentDate = &Date::now;
    };

    // The hosted views, made once by the host; the controller keeps them for its life.
    struct Content {
        std::unique_ptr<QWidget> expanded;
        std::unique_ptr<QWidget> compactLeading;
        std::unique_ptr<QWidget> compactTrailing;
        std::unique_ptr<QWidget> attachedAccessory;
    };

    // The file drag over the panel: active from its first entry, remembering the state the
    // surface had then, until it leaves or is dropped.
    struct DragSession {
        std::optional<TarrowState> stateBeforeEntry;

        static DragSession idle() { return {}; }
        static DragSession active(TarrowState stateBeforeEntry) { return {stateBeforeEntry}; }
        bool isActive() const { return stateBeforeEntry.has_value(); }
        bool operator==(const DragSession&) const = default;
    };

    static constexpr double keepVisiblePollInterval = 0.1;

    // Both compact slots enabled.
    Tarrow(Environment environment, TarrowHoverBehavior hoverBehavior, TarrowStyle style,
           std::optional<TarrowCompactIdleDimming> compactIdleDimming,
           TarrowAttachedAccessoryStyle attachedAccessoryStyle, Content content);
    // A surface without compact content: both slots disabled, so every compact request hides it.
    static std::unique_ptr<Tarrow> withoutCompactContent(Environment environment, TarrowHoverBehavior hoverBehavior,
                                                         TarrowStyle style,
                                                         std::optional<TarrowCompactIdleDimming> compactIdleDimming,
                                                         TarrowAttachedAccessoryStyle attachedAccessoryStyle,
                                                         std::unique_ptr<QWidget> expanded);
    ~Tarrow() override;
    Tarrow(const Tarrow&) = delete;
    Tarrow& operator=(const Tarrow&) = delete;

    // TarrowSurfaceDriving
    TarrowState state() const override { return state_(); }
    TarrowPublisher<TarrowState> statePublisher() override { return TarrowPublisher<TarrowState>::of(state_); }
    bool isHovering() const override { return isHovering_(); }
    TarrowPublisher<bool> isHoveringPublisher() override { return TarrowPublisher<bool>::of(isHovering_); }
    bool isDragInFlight() const override { return isDragInFlight_(); }
    TarrowPublisher<bool> isDragInFlightPublisher() override { return TarrowPublisher<bool>::of(isDragInFlight_); }
    QCoro::Task<> expand(std::optional<TarrowScreen> screen) override;
    QCoro::Task<> compact(std::optional<TarrowScreen> screen) override;
    QCoro::Task<> hide() override;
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
    bool staysExpandedOnHoverExit() const override { return staysExpandedOnHoverExit_(); }
    void setStaysExpandedOnHoverExit(bool staysExpanded) override { staysExpandedOnHoverExit_ = staysExpanded; }
    bool isLayoutGraceActive() const override { return isLayoutGraceActive_(); }
    TarrowPublisher<bool> isLayoutGraceActivePublisher() override
    {
        return TarrowPublisher<bool>::of(isLayoutGraceActive_);
    }
    TarrowPresentation presentation() const override { return presentation_; }
    void setPresentation(TarrowPresentation presentation) override;
    std::optional<TarrowAppearance> chromeAppearance() const override { return chromeAppearance_; }
    void setChromeAppearance(std::optional<TarrowAppearance> appearance) override;
    const TarrowBackdrop& backdrop() const override { return backdrop_(); }
    void setBackdrop(TarrowBackdrop backdrop) override { backdrop_ = std::move(backdrop); }
    const TarrowTransitionConfiguration& transitionConfiguration() const override { return transitionConfiguration_; }
    void setTransitionConfiguration(TarrowTransitionConfiguration configuration) override
    {
        transitionConfiguration_ = std::move(configuration);
    }
    bool hasLiveWindow() const override { return window_ != nullptr; }
    void takeKeyboardFocus() override;
    void announce(const std::string& text) override;
    bool isPassingThroughHidden() const override
    {
        return passingThroughHiddenGeneration_ && isCurrent(*passingThroughHiddenGeneration_);
    }
    void playFeedback(TarrowFeedback effect, const QColor& tint, double duration, bool repeats) override;
    void noteCompactActivity() override;

    // TarrowDragDestination: the file drags over the window.
    Qt::DropAction tarrowPanelDraggingEntered(const std::vector<QUrl>& urls) override;
    void tarrowPanelDraggingExited() override;
    bool tarrowPanelPerformDrop(const std::vector<QUrl>& urls) override;

    // What the surface view reports.
    // The pointer is over the chrome, and its position lies in the admitted region.
    void updateHoverState(bool hovering, bool withinInteractionRegion);
    // The expanded content changed its size.
    void noteExpandedContentSizeChange();
    // The outlines of the chrome and of the attached accessory card in the window as they
    // move (empty: not shown); the window draws and takes the pointer only there. The
    // crossing is the gap between chrome and card that the pointer passes over without
    // leaving the surface: it takes the pointer but draws nothing.
    void noteChromeOutline(const QPainterPath& outline);
    void noteAttachedAccessoryOutline(const QPainterPath& card, const QRectF& crossing);

    // The back-swipe predicate and action of the shell; the swipe counts only while the
    // pointer is over the chrome.
    void configureBackSwipe(std::function<bool()> isEnabled, std::function<void()> perform);

    // The screen a request without one goes to: the host's choice, the window's screen, the
    // main screen, the first screen.
    std::optional<TarrowScreen> resolvedScreen() const;

    // What the surface view draws, with its change streams.
    const TarrowHoverBehavior& hoverBehavior() const { return hoverBehavior_; }
    const TarrowStyle& style() const { return style_; }
    const std::optional<TarrowCompactIdleDimming>& compactIdleDimming() const { return compactIdleDimming_; }
    const TarrowAttachedAccessoryStyle& attachedAccessoryStyle() const { return attachedAccessoryStyle_; }
    const Content& content() const { return content_; }
    bool disableCompactLeading() const { return disableCompactLeading_; }
    bool disableCompactTrailing() const { return disableCompactTrailing_; }
    QSizeF notchSize() const { return notchSize_(); }
    double menubarHeight() const { return menubarHeight_(); }
    QSizeF panelSize() const { return panelSize_(); }
    double compactContentOpacity() const { return compactContentOpacity_(); }
    TarrowPublisher<double> compactContentOpacityPublisher()
    {
        return TarrowPublisher<double>::of(compactContentOpacity_);
    }
    TarrowChromeForm layoutForm() const { return layoutForm_(); }
    TarrowPublisher<TarrowBackdrop> backdropPublisher() { return TarrowPublisher<TarrowBackdrop>::of(backdrop_); }
    const std::optional<TarrowFeedbackEvent>& feedbackEvent() const { return feedbackEvent_(); }
    TarrowPublisher<std::optional<TarrowFeedbackEvent>> feedbackEventPublisher()
    {
        return TarrowPublisher<std::optional<TarrowFeedbackEvent>>::of(feedbackEvent_);
    }
    const DragSession& dragSession() const { return dragSession_; }
    // The wall-clock time the surface measures feedback plays against.
    Date currentDate() const { return environment_.currentDate(); }
    TarrowFrameClock& frameClock() const { return environment_.frameClock; }
    Clock& clock() const { return environment_.clock; }
    // The live window, for the view that draws into it.
    TarrowPanelWindow* window() const { return window_.get(); }
    // Tells whether this controller still exists, for what may outlive it.
    LifetimeGuard::Watcher lifetimeWatcher() const { return lifetime_.watcher(); }
    const TarrowBackSwipeMonitor* backSwipeMonitor() const { return backSwipeMonitor_.get(); }

private:
    struct TransitionTask {
        int generation = 0;
        CancellationToken token;
    };
    using TransitionBody = std::function<QCoro::Task<>(Tarrow&, int generation, CancellationToken token)>;

    Tarrow(Environment environment, TarrowHoverBehavior hoverBehavior, TarrowStyle style,
           std::optional<TarrowCompactIdleDimming> compactIdleDimming,
           TarrowAttachedAccessoryStyle attachedAccessoryStyle, Content content, bool disableCompactLeading,
           bool disableCompactTrailing);

    // Transitions.
    std::shared_ptr<Wakeup> runTransition(TransitionBody body);
    static QCoro::Task<> runTransitionTask(Tarrow* tarrow, LifetimeGuard::Watcher watcher, TransitionBody body,
                                           int generation, CancellationToken token, std::shared_ptr<Wakeup> finished);
    void supersedeInFlightTransition();
    bool isCurrent(int generation) const { return generation == transitionGeneration_; }
    QCoro::Task<> _expand(TarrowScreen screen, bool skipHide, int generation, CancellationToken token);
    QCoro::Task<> _compact(TarrowScreen screen, bool skipHide, int generation, CancellationToken token);
    // The part expand and compact share: a conversion on the live window, or a new window.
    QCoro::Task<> moveToVisibleState(TarrowState target, TarrowScreen screen, bool skipHide, int generation,
                                     CancellationToken token);
    QCoro::Task<> _hide(int generation, CancellationToken token);
    void setStateAnimated(TarrowState state, const TarrowAnimation& animation);
    // Sleeps until the instant held in `deadline` has passed, following it when it moves;
    // answers false when the wait was cancelled, the controller is gone or the deadline was
    // cleared.
    static QCoro::Task<bool> sleepUntilMovableDeadline(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock,
                                                       CancellationToken token,
                                                       std::optional<Clock::Instant> Tarrow::*deadline);
    // Sleeps on the clock; a cancelled sleep simply ends early.
    static QCoro::Task<> settle(Clock& clock, double seconds, CancellationToken token);
    void startTransitionOnCurrentScreen(TarrowState target);

    // The window.
    bool isWindowOn(const TarrowScreen& screen) const;
    // The screen of the live window as it is now; none without a window or when its screen
    // is gone.
    std::optional<TarrowScreen> liveWindowScreen() const;
    void initializeWindow(const TarrowScreen& screen, bool orderFront);
    void showWindow();
    QCoro::Task<> fadeOutWindow();
    void deinitializeWindow();
    void rebuildVisibleWindow(const TarrowScreen& screen);
    void handleScreenParametersChange();
    void applyInteractiveRegion();
    void finishWindowFades();

    // Hover, layout grace and hooks.
    void beginLayoutGrace();
    void endLayoutGrace();
    static QCoro::Task<> runLayoutGraceWaiter(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock,
                                              CancellationToken token);
    void resumeDeferredHoverExitCompact();
    void callHook(TarrowState state);

    // Feedback.
    void setFeedbackEvent(TarrowFeedbackEvent event);
    void replayPendingFeedback(Date date);
    static QCoro::Task<> runFeedbackClear(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock, double duration,
                                          Uuid eventId, CancellationToken token);

    // File drags.
    void setDragSession(DragSession session);
    void endDragSession(bool restorePriorState);
    void restoreStateAfterDrag(TarrowState state);

    // Compact idle dimming.
    std::optional<TarrowCompactIdleDimming> effectiveCompactIdleDimming() const;
    void handleCompactIdleDimmingStateChange(TarrowState state);
    void restoreCompactContentForActivity();
    void armCompactIdleDimmingDeadline();
    void stopCompactIdleDimming();
    void setCompactContentOpacity(double opacity, std::optional<TarrowAnimation> animation);
    static QCoro::Task<> runCompactIdleDimmingDeadline(Tarrow* tarrow, LifetimeGuard::Watcher watcher, Clock& clock,
                                                       CancellationToken token);

    Environment environment_;
    std::unique_ptr<TarrowPanelWindow> window_;
    // The view the live window shows; it goes with the window, before the controller.
    QPointer<QWidget> rootView_;
    // Runs its action once, when its widget next shows.
    class OnNextShow final : public QObject {
    public:
        OnNextShow(QWidget& widget, std::function<void()> action);
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        std::function<void()> action_;
    };
    // The keyboard's entry into expanded content that is still entering the panel.
    QPointer<OnNextShow> keyboardEntryOnShow_;
    std::optional<TarrowScreen> windowScreen_;
    const TarrowStyle style_;
    const TarrowHoverBehavior hoverBehavior_;
    const std::optional<TarrowCompactIdleDimming> compactIdleDimming_;
    TarrowTransitionConfiguration transitionConfiguration_;
    ScreenProvider screenProvider_;
    TarrowPresentation presentation_ = TarrowPresentation::auto_;
    Content content_;
    const TarrowAttachedAccessoryStyle attachedAccessoryStyle_;
    const bool disableCompactLeading_;
    const bool disableCompactTrailing_;
    Published<TarrowState> state_{TarrowState::hidden};
    // The transition whose conversion is in its intermediate hide.
    std::optional<int> passingThroughHiddenGeneration_;
    Published<QSizeF> notchSize_{QSizeF(0, 0)};
    Published<double> menubarHeight_{0};
    Published<QSizeF> panelSize_{QSizeF(0, 0)};
    Published<double> compactContentOpacity_{1.0};
    Published<TarrowChromeForm> layoutForm_{TarrowChromeForm::notch};
    Published<bool> isHovering_{false};
    Published<bool> staysExpandedOnHoverExit_{false};
    Published<bool> isLayoutGraceActive_{false};
    Published<bool> isDragInFlight_{false};
    FileDropHandler onFileDrop_;
    std::function<bool()> isBackSwipeEnabled_;
    std::function<void()> backSwipeAction_;
    std::unique_ptr<TarrowBackSwipeMonitor> backSwipeMonitor_;
    Hook onExpand_;
    Hook onCompact_;
    Hook onHide_;
    DragSession dragSession_;
    Published<TarrowBackdrop> backdrop_{TarrowBackdrop::solidBlack()};
    std::optional<TarrowAppearance> chromeAppearance_;
    Published<std::optional<TarrowFeedbackEvent>> feedbackEvent_;
    std::optional<TarrowFeedbackEvent> pendingFeedback_;
    std::optional<CancellationToken> feedbackClearTask_;
    std::optional<TransitionTask> transitionTask_;
    int transitionGeneration_ = 0;
    std::optional<Clock::Instant> layoutGraceDeadline_;
    std::optional<CancellationToken> layoutGraceTask_;
    std::optional<Clock::Instant> compactIdleDimmingDeadline_;
    std::optional<CancellationToken> compactIdleDimmingTask_;
    TarrowState compactIdleDimmingSurfaceState_ = TarrowState::hidden;
    bool hasDeferredHoverExitCompact_ = false;
    QRegion chromeRegion_;
    QRegion attachedAccessoryRegion_;
    QRegion attachedAccessoryCrossing_;
    // The opacity of the window's content, moved by the fades.
    TarrowAnimatedValue<double> windowContentOpacity_;
    std::vector<std::shared_ptr<Wakeup>> windowFadeWaiters_;
    std::vector<Subscription> cancellables_;
    LifetimeGuard lifetime_;
};
