/*
 * Builds, shows, fades and tears down the panel window, and picks the screen it goes to. A new
 * window replaces the old one completely, so changing the screen or presentation of a visible
 * surface first voids the running transition, then rebuilds. Fades run on one shared opacity
 * value; its callbacks pass changes to the live window and wake coroutines waiting for a fade to
 * end. The outlines the view reports are kept outside the window, so a new window can take them
 * over.
 */
#include "TarrowSurface/Tarrow.h"
#include "TarrowSurface/TarrowScreenMetrics.h"
#include "TarrowSurface/TarrowView.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <utility>

std::optional<TarrowScreen> Tarrow::liveWindowScreen() const
{
    if (!window_ || !windowScreen_) {
        return std::nullopt;
    }
    const auto screens = environment_.screens.screens();
    // The stored screen is a copy from when the window was made, so the current entry is looked up
    // and returned instead, with its present frame.
    const auto current =
        std::ranges::find_if(screens, [&](const TarrowScreen& screen) { return screen.isSameScreen(*windowScreen_); });
    // A window whose screen went away is on no screen.
    return current != screens.end() ? std::optional(*current) : std::nullopt;
}

std::optional<TarrowScreen> Tarrow::resolvedScreen() const
{
    if (screenProvider_) {
        // A provider that answers with nothing does not end the search; the window's own screen is
        // tried next.
        if (auto screen = screenProvider_()) {
            return screen;
        }
    }
    if (auto screen = liveWindowScreen()) {
        return screen;
    }
    if (auto screen = environment_.screens.mainScreen()) {
        return screen;
    }
    const auto screens = environment_.screens.screens();
    if (!screens.empty()) {
        return screens.front();
    }
    return std::nullopt;
}

bool Tarrow::isWindowOn(const TarrowScreen& screen) const
{
    // Compares with the stored copy only, so this can hold for a screen that is no longer
    // attached; liveWindowScreen checks that.
    return window_ && windowScreen_ && windowScreen_->isSameScreen(screen);
}

void Tarrow::initializeWindow(const TarrowScreen& screen, bool orderFront)
{
    deinitializeWindow();
    // Sizes and layout form are set before the window is made, so the root view reads the values
    // of the new screen.
    notchSize_ = TarrowScreenMetrics::notchFrameWithMenubarAsBackup(screen).size();
    menubarHeight_ = TarrowScreenMetrics::menubarHeight(screen);
    layoutForm_ = isFloating(presentation_, screen.hasNotch()) ? TarrowChromeForm::floating : TarrowChromeForm::notch;
    // Full width and the upper half, in whole pixels: a 1920 by 1080 screen gives a panel of 1920
    // by 540.
    const QSize size(screen.frame.width(), screen.frame.height() / 2);
    panelSize_ = QSizeF(size);

    TarrowPanelWindowSetup setup;
    setup.screen = screen;
    setup.frame = QRect(screen.frame.topLeft(), size);
    setup.appearance = chromeAppearance_;
    setup.dragDestination = this;
    setup.makeRootView = [this](QWidget* parent) {
        auto* view = new TarrowView(*this, parent);
        rootView_ = view;
        return view;
    };
    window_ = environment_.windowFactory.makeWindow(setup);
    windowScreen_ = screen;
    windowContentOpacity_.set(1.0, std::nullopt);
    // The regions outlive the previous window; the new one starts with them until its view reports
    // fresh outlines.
    applyInteractiveRegion();
    if (orderFront) {
        window_->orderFront();
    }

    const auto watcher = lifetime_.watcher();
    backSwipeMonitor_ = std::make_unique<TarrowBackSwipeMonitor>(
        window_->windowHandle(),
        [this, watcher] { return watcher.isAlive() && isHovering_() && isBackSwipeEnabled_ && isBackSwipeEnabled_(); },
        [this, watcher] {
            if (watcher.isAlive() && backSwipeAction_) {
                backSwipeAction_();
            }
        },
        environment_.clock);
    backSwipeMonitor_->start();
}

void Tarrow::takeKeyboardFocus()
{
    if (!window_ || !window_->takeFocus()) {
        return;
    }
    QWidget* expanded = content_.expanded.get();
    // Drops an entry still pending from an earlier call, so at most one waits; deleting a null
    // pointer does nothing.
    delete keyboardEntryOnShow_.data();
    if (expanded == nullptr) {
        return;
    }
    // A window not active yet keeps it for its activation; content still entering the panel is
    // painted from a picture and shows once in place.
    if (expanded->isVisible()) {
        expanded->setFocus(Qt::OtherFocusReason);
    } else {
        // The filter object is a child of the widget and goes with it, so the captured pointer
        // stays valid for as long as the action can run.
        keyboardEntryOnShow_ = new OnNextShow(*expanded, [expanded] { expanded->setFocus(Qt::OtherFocusReason); });
    }
}

Tarrow::OnNextShow::OnNextShow(QWidget& widget, std::function<void()> action)
    : QObject(&widget), action_(std::move(action))
{
    widget.installEventFilter(this);
}

bool Tarrow::OnNextShow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && action_) {
        watched->removeEventFilter(this);
        // The action is emptied before it runs, so another show before the deferred delete cannot
        // run it twice.
        std::exchange(action_, {})();
        deleteLater();
    }
    return false;
}

void Tarrow::announce(const std::string& text)
{
    if (auto* view = dynamic_cast<TarrowView*>(rootView_.data())) {
        view->announce(QString::fromStdString(text));
    }
}

void Tarrow::showWindow()
{
    if (!window_) {
        return;
    }
    // Goes to zero before the window comes to the front, or the content would flash at full
    // opacity before the fade-in.
    windowContentOpacity_.set(0.0, std::nullopt);
    window_->orderFront();
    windowContentOpacity_.set(1.0, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut,
                                                          TarrowTransitionConfiguration::fadeDuration));
}

QCoro::Task<> Tarrow::fadeOutWindow()
{
    if (!window_) {
        co_return;
    }
    // From the opacity on screen now, without the fade-in's momentum, so a fade-out that
    // interrupts a fade-in neither jumps nor rises first.
    windowContentOpacity_.set(windowContentOpacity_.presentedValue(), std::nullopt);
    auto finished = Wakeup::make();
    // Registered before the fade starts, so even a fade that finishes at once finds the waiter in
    // the list.
    windowFadeWaiters_.push_back(finished);
    windowContentOpacity_.set(0.0, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeIn,
                                                          TarrowTransitionConfiguration::fadeDuration));
    co_await finished->wait();
}

void Tarrow::finishWindowFades()
{
    // The list is swapped out first, so a woken coroutine that starts another fade adds to a fresh
    // list and not to the one being walked.
    for (const auto& waiter : std::exchange(windowFadeWaiters_, {})) {
        waiter->resume();
    }
}

void Tarrow::deinitializeWindow()
{
    if (backSwipeMonitor_) {
        backSwipeMonitor_->stop();
    }
    backSwipeMonitor_.reset();
    // The view reads the controller until it is gone: it goes now, even where the window
    // itself is deleted later.
    delete rootView_.data();
    if (window_) {
        // With window_ already null, code that runs during close() sees no live window, and the
        // opacity reset below does not reach the closed one.
        auto window = std::move(window_);
        windowScreen_.reset();
        window->close();
        // A fade still running belonged to this window: it ends with it.
        windowContentOpacity_.set(1.0, std::nullopt);
        finishWindowFades();
    }
}

void Tarrow::rebuildVisibleWindow(const TarrowScreen& screen)
{
    // Must come before the rebuild, so that a body still waiting finds its generation stale and
    // leaves the new window alone. state_ is not assigned here.
    supersedeInFlightTransition();
    initializeWindow(screen, false);
    showWindow();
}

void Tarrow::handleScreenParametersChange()
{
    if (state_() == TarrowState::hidden) {
        // Deinitializing wakes a hide waiting in its fade; voided first, that hide fails its
        // generation check and stops.
        supersedeInFlightTransition();
        deinitializeWindow();
        return;
    }
    if (auto screen = resolvedScreen()) {
        rebuildVisibleWindow(*screen);
    }
}

void Tarrow::setPresentation(TarrowPresentation presentation)
{
    if (presentation == presentation_) {
        return;
    }
    presentation_ = presentation;
    if (state_() == TarrowState::hidden) {
        return;
    }
    if (auto screen = resolvedScreen()) {
        rebuildVisibleWindow(*screen);
    }
}

void Tarrow::setChromeAppearance(std::optional<TarrowAppearance> appearance)
{
    chromeAppearance_ = appearance;
    if (window_) {
        window_->setAppearance(appearance);
    }
}

namespace {

// The pixels whose centres lie inside the outline.
QRegion regionOf(const QPainterPath& outline)
{
    return outline.isEmpty() ? QRegion() : QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
}

} // namespace

void Tarrow::noteChromeOutline(const QPainterPath& outline)
{
    chromeRegion_ = regionOf(outline);
    applyInteractiveRegion();
}

void Tarrow::noteAttachedAccessoryOutline(const QPainterPath& card, const QRectF& crossing)
{
    attachedAccessoryRegion_ = regionOf(card);
    // Rounds outwards so that no pixel of the gap is lost: a span from 10.4 to 19.6 becomes 10 to
    // 20.
    attachedAccessoryCrossing_ = crossing.isValid() ? QRegion(crossing.toAlignedRect()) : QRegion();
    applyInteractiveRegion();
}

void Tarrow::applyInteractiveRegion()
{
    // Without a window the regions just stay in their fields; initializeWindow calls this again.
    if (!window_) {
        return;
    }
    const QRegion drawn = chromeRegion_ + attachedAccessoryRegion_;
    window_->setRegions(drawn + attachedAccessoryCrossing_, drawn);
}
