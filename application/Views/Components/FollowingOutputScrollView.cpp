/*
 * A scroll area that can keep its end in view while its content grows. Geometry changes from the
 * scroll bar, the container and the viewport meet in one report, and the scroll model decides from
 * the old and new metrics whether to move to the bottom. Such moves are queued and numbered, so
 * outdated ones drop out. Wheel, track and slider input sets the model's scroll phase; since a
 * wheel has no release, a coroutine on the clock ends its phase after a pause.
 */
#include "Views/Components/FollowingOutputScrollView.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

FollowingOutputScrollView::FollowingOutputScrollView(Clock& clock, bool startsFollowingLatest, QWidget* parent)
    : QScrollArea(parent), clock_(clock), model_(startsFollowingLatest), container_(new QWidget),
      overlay_(new QScrollBar(Qt::Vertical, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The built-in bar stays hidden but still holds the range and position; the overlay mirrors it
    // without taking width from the content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stays last in the layout, as content is inserted at index 0, and adds one pixel to the
    // height the metrics measure.
    auto* endMarker = new QWidget;
    endMarker->setFixedHeight(1);
    layout->addWidget(endMarker);
    setWidget(container_);
    // After setWidget(), which makes the content fill its background.
    container_->setAutoFillBackground(false);
    // The container can change height without the view being resized, for instance when text is
    // added, so its resizes are watched too.
    container_->installEventFilter(this);

    overlay_->hide();
    overlay_->setStyleSheet(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 150); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
    QScrollBar* bar = verticalScrollBar();
    // The overlay is the context object, so the connection ends with the widget the lambda uses.
    connect(bar, &QScrollBar::rangeChanged, overlay_, [this](int minimum, int maximum) {
        overlay_->setRange(minimum, maximum);
        overlay_->setPageStep(verticalScrollBar()->pageStep());
        overlay_->setVisible(maximum > minimum);
        reportGeometry();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        overlay_->setValue(value);
        reportGeometry();
    });
    // Closes the loop between the two bars. It doesn't run on, because a scroll bar emits
    // valueChanged just when its value really changes.
    connect(overlay_, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(overlay_, &QScrollBar::sliderPressed, this,
            [this] { changePhase(FollowingScrollModel::ScrollPhase::tracking); });
    connect(overlay_, &QScrollBar::sliderReleased, this,
            [this] { changePhase(FollowingScrollModel::ScrollPhase::idle); });
    connect(overlay_, &QScrollBar::actionTriggered, this, [this](int action) {
        // Slider moves are left out because a drag has its own phase, set on press and release.
        if (action != QAbstractSlider::SliderMove && !overlay_->isSliderDown()) {
            // A click on the track or an arrow: the person scrolls, as with a wheel.
            changePhase(FollowingScrollModel::ScrollPhase::interacting);
            extendWheelScrolling();
        }
    });
}

FollowingOutputScrollView::~FollowingOutputScrollView()
{
    // Ends a pending wheel wait, which would otherwise sleep on until its deadline.
    lifetimeToken_.cancel();
}

// Takes over the widget and deletes the previous one, so pointers to the old content are invalid
// afterwards. The widget already shown must not be passed again, as it would be deleted first.
void FollowingOutputScrollView::setContent(QWidget* content)
{
    auto* layout = static_cast<QVBoxLayout*>(container_->layout());
    if (content_ != nullptr) {
        layout->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    layout->insertWidget(0, content_);
}

void FollowingOutputScrollView::setContentBackground(std::optional<QColor> color)
{
    if (color == contentBackground_) {
        return;
    }
    contentBackground_ = color;
    QPalette palette = container_->palette();
    palette.setColor(container_->backgroundRole(), color.value_or(Qt::transparent));
    container_->setPalette(palette);
    // Filling is on just while a colour is set; without one, what lies behind the view shows
    // through.
    container_->setAutoFillBackground(color.has_value());
}

FollowingScrollModel::ScrollMetrics FollowingOutputScrollView::currentMetrics() const
{
    return FollowingScrollModel::metrics(container_->height(), verticalScrollBar()->value(), viewport()->height());
}

void FollowingOutputScrollView::reportGeometry()
{
    const FollowingScrollModel::ScrollMetrics metrics = currentMetrics();
    // One layout change can arrive through several signals; equal metrics end here, so the model
    // sees each change once.
    if (metrics == lastMetrics_) {
        return;
    }
    const FollowingScrollModel::ScrollMetrics old = lastMetrics_;
    // Stored before the model is asked, so a nested report compares with the new state.
    lastMetrics_ = metrics;
    if (model_.geometryChanged(old, metrics)) {
        scheduleScrollToBottom();
    }
}

void FollowingOutputScrollView::changePhase(FollowingScrollModel::ScrollPhase phase)
{
    if (phase != model_.scrollPhase()) {
        model_.phaseChanged(phase, currentMetrics());
    }
}

// Queues the move for a later turn of the event loop, when pending layout may have settled. Each
// request raises the number: if 4 and 5 are both queued, the call for 4 finds 5 and returns, and
// the call for 5 moves the view.
void FollowingOutputScrollView::scheduleScrollToBottom()
{
    const unsigned generation = ++scrollGeneration_;
    QMetaObject::invokeMethod(
        this, [this, generation] { scrollToBottomIfDue(generation); }, Qt::QueuedConnection);
}

void FollowingOutputScrollView::scrollToBottomIfDue(unsigned generation)
{
    // The model is asked again when the call runs, because the person may have started scrolling
    // since it was queued.
    if (generation != scrollGeneration_ || !model_.scheduledScrollMoves()) {
        return;
    }
    // Makes calls still queued with the old number outdated.
    ++scrollGeneration_;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Runs the pending layout now instead of in a later turn, so the view can be shown or painted at
// its final position.
void FollowingOutputScrollView::settleContent()
{
    const unsigned scheduled = scrollGeneration_;
    // The content's new height reaches its container, then the container's the scroll area.
    QCoreApplication::sendPostedEvents(container_, QEvent::LayoutRequest);
    // Must follow the container's pass, which is what posts the request handled here.
    QCoreApplication::sendPostedEvents(viewport(), QEvent::LayoutRequest);
    // A changed number means the layout asked for a move; it is made at once, and the queued call
    // then finds its number outdated.
    if (scrollGeneration_ != scheduled) {
        scrollToBottomIfDue(scrollGeneration_);
    }
}

QCoro::Task<> FollowingOutputScrollView::endWheelAfterPause(Clock& clock, LifetimeGuard::Watcher watcher,
                                                            FollowingOutputScrollView* view, CancellationToken token)
{
    try {
        while (true) {
            // Checked on each round before `view` is used, since the view may have been destroyed
            // during the sleep.
            if (!watcher.isAlive()) {
                co_return;
            }
            // Read anew after each sleep, because later wheel events push the deadline on. With a
            // pause p and events at 0 and 0.6p, the coroutine wakes at p, finds 1.6p and sleeps
            // again.
            const Clock::Instant deadline = view->wheelDeadline_;
            if (deadline <= clock.now()) {
                break;
            }
            co_await clock.sleepUntil(deadline, token);
        }
        // Cleared before the phase changes, so scrolling from here on starts a new waiter.
        view->wheelWaiterRunning_ = false;
        // A slider drag may have begun meanwhile; its tracking phase must last until the release.
        if (view->model_.scrollPhase() == FollowingScrollModel::ScrollPhase::interacting) {
            view->changePhase(FollowingScrollModel::ScrollPhase::idle);
        }
    } catch (const CancellationError&) {
    }
}

void FollowingOutputScrollView::wheelEvent(QWheelEvent* event)
{
    // A wheel turned during a drag leaves the tracking phase in place.
    if (!overlay_->isSliderDown()) {
        changePhase(FollowingScrollModel::ScrollPhase::interacting);
    }
    // The phase is set before the base class moves the bar, so the resulting geometry report
    // already counts as the person's scrolling.
    QScrollArea::wheelEvent(event);
    reportGeometry();
    extendWheelScrolling();
}

void FollowingOutputScrollView::extendWheelScrolling()
{
    wheelDeadline_ = clock_.now() + secondsDuration(wheelPause);
    // A running waiter picks up the new deadline by itself, so one coroutine serves a whole series
    // of wheel events.
    if (!wheelWaiterRunning_) {
        wheelWaiterRunning_ = true;
        startDetached([clock = &clock_, watcher = guard_.watcher(), view = this, token = lifetimeToken_] {
            return endWheelAfterPause(*clock, watcher, view, token);
        });
    }
}

void FollowingOutputScrollView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (model_.appeared()) {
        scheduleScrollToBottom();
    }
}

void FollowingOutputScrollView::hideEvent(QHideEvent* event)
{
    // A move queued while visible shouldn't act on a hidden view; showEvent() asks the model
    // afresh.
    cancelScheduledScroll();
    QScrollArea::hideEvent(event);
}

void FollowingOutputScrollView::resizeEvent(QResizeEvent* event)
{
    // The content fills the viewport's width. A view painted before its layouts ran (the
    // panel's snapshot of its entering content) learns its size before its content does, and
    // the scroll area would measure the content at the width that has: a text would be laid out
    // at a width it never takes.
    if (content_ != nullptr && content_->width() != viewport()->width()) {
        content_->resize(viewport()->width(), content_->height());
    }
    QScrollArea::resizeEvent(event);
    placeOverlay();
    reportGeometry();
}

bool FollowingOutputScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == container_ && event->type() == QEvent::Resize) {
        reportGeometry();
    }
    // The event is just observed and goes on to the base class, which needs the container's
    // resizes itself.
    return QScrollArea::eventFilter(watched, event);
}

void FollowingOutputScrollView::placeOverlay()
{
    const QRect area = viewport()->geometry();
    // QRect::right() is the last pixel inside, hence the 1: an area from 0 with width 300 has
    // right() 299, and the bar starts at 300 minus its width. In right-to-left layouts it sits at
    // the left edge.
    const int x = isRightToLeft() ? area.left() : area.right() + 1 - scrollBarWidth;
    overlay_->setGeometry(x, area.top(), scrollBarWidth, area.height());
    // Keeps the overlay above the viewport, which is its sibling and would otherwise be able to
    // cover it.
    overlay_->raise();
}
