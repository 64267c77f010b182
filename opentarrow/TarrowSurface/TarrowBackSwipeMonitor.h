#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"

#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QNativeGestureEvent;
class QWheelEvent;

// Turns a horizontal swipe over the panel into one back action. It watches only the
// events aimed at its panel window, through an event filter on that window:
//
// - a touchpad scroll (two fingers) in the back direction: a scroll event from a touchpad,
//   mostly horizontal, that opens a scroll sequence starts tracking the gesture; a pause
//   of `scrollPause` in the touchpad's scroll events ends it;
// - a touchpad swipe (three or more fingers), which arrives as native pan gestures
//   between a begin and an end, moving mostly horizontally towards the right;
// - the mouse's back button, which counts as a completed back swipe.
//
// The back direction of a scroll follows the scroll's own sign convention: the deltas
// are negative when not inverted and positive when inverted, so that in either case the
// fingers move to the right. A tracked gesture's progress runs from 0 to 1 over
// `fullSwipeDistance` logical pixels travelled in the back direction, clamped to that
// range; it acts once it reaches `changedThreshold` while moving, or `endedThreshold` when
// it ends, and at most once per gesture. A pinch that turns up in a swipe gesture cancels
// it. Wheel scrolls of a mouse, tilt wheels included, pass through untouched, as does
// every event while the predicate answers false. Main thread only.
class TarrowBackSwipeMonitor {
public:
    static constexpr double fullSwipeDistance = 300.0;
    static constexpr double changedThreshold = 0.5;
    static constexpr double endedThreshold = 0.08;
    static constexpr Clock::Duration scrollPause = secondsDuration(0.15);
    // Scroll events that carry no pixel distance give angles in eighths of a degree; a
    // touchpad gives eight of them per pixel its fingers travel.
    static constexpr double angleUnitsPerPixel = 8.0;

    TarrowBackSwipeMonitor(QWindow* window, std::function<bool()> isEnabled, std::function<void()> perform,
                           Clock& clock);
    ~TarrowBackSwipeMonitor();
    TarrowBackSwipeMonitor(const TarrowBackSwipeMonitor&) = delete;
    TarrowBackSwipeMonitor& operator=(const TarrowBackSwipeMonitor&) = delete;

    // Installs the event filter on the window unless it is installed; does nothing when
    // the window is gone (a later start() tries again).
    void start();
    // Removes the event filter and forgets any gesture in progress.
    void stop();
    bool isStarted() const { return eventFilter_ != nullptr; }

private:
    class EventFilter;
    enum class TrackedSource { scroll, swipeGesture };
    enum class TrackingPhase { changed, ended, cancelled };

    // Answers whether the event is swallowed.
    bool handle(QEvent* event);
    bool handleScrollWheel(QWheelEvent* event, bool opensScrollSequence);
    bool handleNativeGesture(QNativeGestureEvent* event);

    void startTracking(TrackedSource source, double backDistance);
    // Answers false when the action tore this monitor down.
    bool updateTracking(double backDistance, TrackingPhase phase, bool isComplete);
    QCoro::Task<> endScrollGestureAfterPause(CancellationToken token, LifetimeGuard::Watcher watcher);
    void resetTracking();

    QPointer<QWindow> window_;
    std::function<bool()> isEnabled_;
    std::function<void()> perform_;
    Clock& clock_;
    std::unique_ptr<EventFilter> eventFilter_;
    bool isTracking_ = false;
    bool didPerformTrackedGesture_ = false;
    TrackedSource trackedSource_ = TrackedSource::scroll;
    bool trackedScrollInverted_ = false;
    double trackedBackDistance_ = 0;
    // When the touchpad's last scroll event arrived; one after a pause opens a new sequence.
    std::optional<Clock::Instant> lastTouchpadScroll_;
    // Whether the current swipe gesture has already been judged by its first movement.
    bool swipeGestureJudged_ = false;
    CancellationToken pauseToken_;
    LifetimeGuard lifetime_;
};
