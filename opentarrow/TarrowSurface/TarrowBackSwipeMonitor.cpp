/*
 * Wheel, native gesture and mouse button events on the window enter through a nested event filter
 * and are sorted in handle(). Scrolls and swipes share one tracker: startTracking() opens it,
 * updateTracking() holds the distance and decides when the action runs, and resetTracking() closes
 * it, so one gesture is followed at a time. Swipes report their own end, while a scroll's end is
 * inferred by a coroutine that waits for silence. The action may destroy the monitor, so code that
 * runs after it must not touch members without checking the lifetime watcher.
 */
#include "TarrowSurface/TarrowBackSwipeMonitor.h"

#include "Support/CancellationError.h"

#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QObject>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

class TarrowBackSwipeMonitor::EventFilter final : public QObject {
public:
    explicit EventFilter(TarrowBackSwipeMonitor& monitor) : monitor_(monitor) {}

    bool eventFilter(QObject*, QEvent* event) override { return monitor_.handle(event); }

private:
    // Stays valid for the filter's whole life, because the monitor owns the filter.
    TarrowBackSwipeMonitor& monitor_;
};

namespace {

bool isFromTouchpad(const QWheelEvent& event)
{
    const QPointingDevice* device = event.pointingDevice();
    return device && device->type() == QInputDevice::DeviceType::TouchPad;
}

// The distance the fingers scrolled, in logical pixels, in the scroll's sign convention.
QPointF scrollDistance(const QWheelEvent& event)
{
    if (!event.pixelDelta().isNull()) {
        return QPointF(event.pixelDelta());
    }
    // With no pixel delta, an angle delta of 120 counts as 120 / 8 = 15 pixels.
    return QPointF(event.angleDelta()) / TarrowBackSwipeMonitor::angleUnitsPerPixel;
}

// Positive means back: dx = -12 not inverted and dx = 12 inverted both give 12.
double backScrollDistance(double dx, bool inverted)
{
    return inverted ? dx : -dx;
}

bool isMostlyHorizontal(QPointF delta)
{
    // The comparison is strict, so an exact diagonal such as (5, 5) is not horizontal.
    return std::abs(delta.y()) < std::abs(delta.x()) && delta.x() != 0;
}

} // namespace

TarrowBackSwipeMonitor::TarrowBackSwipeMonitor(QWindow* window, std::function<bool()> isEnabled,
                                               std::function<void()> perform, Clock& clock)
    : window_(window), isEnabled_(std::move(isEnabled)), perform_(std::move(perform)), clock_(clock)
{
}

TarrowBackSwipeMonitor::~TarrowBackSwipeMonitor()
{
    stop();
}

void TarrowBackSwipeMonitor::start()
{
    if (eventFilter_ || !window_) {
        return;
    }
    eventFilter_ = std::make_unique<EventFilter>(*this);
    window_->installEventFilter(eventFilter_.get());
}

void TarrowBackSwipeMonitor::stop()
{
    if (!eventFilter_) {
        return;
    }
    // The window may have been destroyed first; the filter and the tracking state still have to be
    // cleared.
    if (window_) {
        window_->removeEventFilter(eventFilter_.get());
    }
    eventFilter_.reset();
    resetTracking();
    lastTouchpadScroll_.reset();
    swipeGestureJudged_ = false;
}

bool TarrowBackSwipeMonitor::handle(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        bool opensScrollSequence = false;
        if (isFromTouchpad(*wheel)) {
            const Clock::Instant now = clock_.now();
            opensScrollSequence = !lastTouchpadScroll_ || now - *lastTouchpadScroll_ >= scrollPause;
            // Recorded before the enabled check, so a scroll that began while disabled does not
            // look like a new sequence once the predicate turns true.
            lastTouchpadScroll_ = now;
            if (isTracking_ && trackedSource_ == TrackedSource::scroll) {
                if (!opensScrollSequence) {
                    // The sign convention of the opening event is kept for the whole gesture, so a
                    // later event cannot flip the direction.
                    const double distance = backScrollDistance(scrollDistance(*wheel).x(), trackedScrollInverted_);
                    updateTracking(trackedBackDistance_ + distance, TrackingPhase::changed, false);
                    return false;
                }
                // The pause has passed but its wait has not run yet: the old gesture ends first.
                if (!updateTracking(trackedBackDistance_, TrackingPhase::ended, true)) {
                    return false;
                }
            }
        }
        if (!window_ || !isEnabled_()) {
            return false;
        }
        return handleScrollWheel(wheel, opensScrollSequence);
    }
    case QEvent::NativeGesture: return handleNativeGesture(static_cast<QNativeGestureEvent*>(event));
    case QEvent::MouseButtonPress: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::BackButton || !window_ || !isEnabled_()) {
            return false;
        }
        // Called through a copy, because the action may destroy the monitor and perform_ with it.
        const auto perform = perform_;
        perform();
        return true;
    }
    default: return false;
    }
}

bool TarrowBackSwipeMonitor::handleScrollWheel(QWheelEvent* event, bool opensScrollSequence)
{
    if (isTracking_ || !isFromTouchpad(*event) || !opensScrollSequence) {
        return false;
    }
    const QPointF delta = scrollDistance(*event);
    if (!isMostlyHorizontal(delta)) {
        return false;
    }
    const bool inverted = event->inverted();
    const double distance = backScrollDistance(delta.x(), inverted);
    // A scroll in the forward direction is left alone, and since it has used up the opening of its
    // sequence, turning back without a pause starts nothing.
    if (distance <= 0) {
        return false;
    }
    trackedScrollInverted_ = inverted;
    startTracking(TrackedSource::scroll, distance);
    // Swallows the opening event; handle() answers false for the later scrolls of this gesture, so
    // they still reach the window.
    return true;
}

bool TarrowBackSwipeMonitor::handleNativeGesture(QNativeGestureEvent* event)
{
    const bool isTrackingSwipe = isTracking_ && trackedSource_ == TrackedSource::swipeGesture;
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        swipeGestureJudged_ = false;
        if (isTrackingSwipe) {
            // The previous gesture never reported its end.
            updateTracking(trackedBackDistance_, TrackingPhase::cancelled, true);
        }
        return false;
    case Qt::PanNativeGesture: {
        // A swipe's fingers moving right give positive horizontal deltas.
        const QPointF delta = event->delta();
        if (isTrackingSwipe) {
            updateTracking(trackedBackDistance_ + delta.x(), TrackingPhase::changed, false);
            return false;
        }
        if (swipeGestureJudged_ || delta.isNull()) {
            return false;
        }
        // The first non-zero movement decides for the whole gesture. Setting this before the
        // checks means a pan that starts vertically, or while disabled, cannot become a back swipe
        // halfway through.
        swipeGestureJudged_ = true;
        if (isTracking_ || !window_ || !isEnabled_() || !isMostlyHorizontal(delta) || delta.x() < 0) {
            return false;
        }
        startTracking(TrackedSource::swipeGesture, delta.x());
        return true;
    }
    case Qt::ZoomNativeGesture:
    case Qt::RotateNativeGesture:
        // A pinch moves its fingers too; its movement is no swipe.
        swipeGestureJudged_ = true;
        if (isTrackingSwipe) {
            updateTracking(trackedBackDistance_, TrackingPhase::cancelled, true);
        }
        return false;
    case Qt::EndNativeGesture:
        // Cleared before updateTracking(), which may run the action and destroy the monitor.
        swipeGestureJudged_ = false;
        if (isTrackingSwipe) {
            updateTracking(trackedBackDistance_, TrackingPhase::ended, true);
        }
        return false;
    default: return false;
    }
}

void TarrowBackSwipeMonitor::startTracking(TrackedSource source, double backDistance)
{
    isTracking_ = true;
    didPerformTrackedGesture_ = false;
    trackedSource_ = source;
    trackedBackDistance_ = 0;
    if (source == TrackedSource::scroll) {
        // The previous token was cancelled when its gesture was reset, so each scroll gesture gets
        // a fresh one.
        pauseToken_ = CancellationToken();
        // Runs at once up to its first wait, which it leaves to the clock.
        QCoro::Task<> pause = endScrollGestureAfterPause(pauseToken_, lifetime_.watcher());
    }
    // Must stay the last step: a long first movement can already run the action, after which the
    // monitor may be gone.
    updateTracking(backDistance, TrackingPhase::changed, false);
}

bool TarrowBackSwipeMonitor::updateTracking(double backDistance, TrackingPhase phase, bool isComplete)
{
    trackedBackDistance_ = backDistance;
    // The predicate is asked again here, so a gesture that began while enabled does not act after
    // being disabled. Once the action has run, tracking goes on without effect until the gesture
    // ends.
    if (!didPerformTrackedGesture_ && phase != TrackingPhase::cancelled && isEnabled_()) {
        // With 300 pixels as the full distance, a moving gesture acts at 150 pixels and an ending
        // one at 24. A net movement away from back is negative and clamps to 0.
        const double amount = std::clamp(backDistance / fullSwipeDistance, 0.0, 1.0);
        const bool fires = (phase == TrackingPhase::changed && amount >= changedThreshold)
                           || (phase == TrackingPhase::ended && amount >= endedThreshold);
        if (fires) {
            // Set before the call, so events handled while the action is running cannot trigger it
            // a second time.
            didPerformTrackedGesture_ = true;
            // The action may tear the panel down, and this monitor with it.
            const auto watcher = lifetime_.watcher();
            const auto perform = perform_;
            perform();
            if (!watcher.isAlive()) {
                return false;
            }
        }
    }
    if (isComplete) {
        resetTracking();
    }
    return true;
}

QCoro::Task<> TarrowBackSwipeMonitor::endScrollGestureAfterPause(CancellationToken token,
                                                                 LifetimeGuard::Watcher watcher)
{
    try {
        while (true) {
            // Scrolls that arrive during the wait move the deadline. With events at 0 and 0.10 s,
            // the wait ends at 0.15 s, finds the deadline now at 0.25 s and sleeps again.
            co_await clock_.sleepUntil(*lastTouchpadScroll_ + scrollPause, token);
            // The watcher comes first, because the members read below exist only while the monitor
            // does.
            if (!watcher.isAlive() || token.isCancelled()) {
                co_return;
            }
            if (clock_.now() >= *lastTouchpadScroll_ + scrollPause) {
                updateTracking(trackedBackDistance_, TrackingPhase::ended, true);
                co_return;
            }
        }
    } catch (const CancellationError&) {
        // The gesture ended otherwise, or the monitor stopped.
    }
}

void TarrowBackSwipeMonitor::resetTracking()
{
    isTracking_ = false;
    didPerformTrackedGesture_ = false;
    trackedBackDistance_ = 0;
    // Stops the pause coroutine of a scroll, so it cannot end a gesture that starts later.
    pauseToken_.cancel();
}
