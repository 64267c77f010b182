/*
 * Holds a presentation pin while a condition is true and its view is shown. Condition changes and
 * show or hide events both end in sync, which takes the pin or starts the delayed release; hiding
 * the view or destroying this object releases it directly. The handle in handle_ is the one pin
 * held, and releaseTask_ is set only while a release is waiting.
 */
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"
#include "TarrowKit/App/TarrowPresentationPinHandle.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

TarrowKeepsExpanded::TarrowKeepsExpanded(QWidget* view, bool condition, Clock& clock)
    : QObject(view), view_(view), clock_(clock), condition_(condition)
{
    view->installEventFilter(this);
}

TarrowKeepsExpanded::~TarrowKeepsExpanded()
{
    releaseImmediately();
}

TarrowKeepsExpanded* TarrowKeepsExpanded::whileTrue(QWidget* view, Published<bool>& condition, Clock& clock)
{
    auto* modifier = new TarrowKeepsExpanded(view, condition(), clock);
    modifier->conditionSubscription_ = condition.observe([modifier](bool value) { modifier->conditionChanged(value); });
    modifier->appearIfShown();
    return modifier;
}

TarrowKeepsExpanded* TarrowKeepsExpanded::whileOpen(QWidget* popup, QWidget* owner, Clock& clock)
{
    auto* modifier = new TarrowKeepsExpanded(owner, popup->isVisible(), clock);
    modifier->popup_ = popup;
    popup->installEventFilter(modifier);
    // A popup deleted while open sends no hide.
    connect(popup, &QObject::destroyed, modifier, [modifier] { modifier->conditionChanged(false); });
    modifier->appearIfShown();
    return modifier;
}

TarrowKeepsExpanded* TarrowKeepsExpanded::whileOpen(QComboBox* comboBox, Clock& clock)
{
    // The list sits in a popup window of its own, made on first use.
    return whileOpen(comboBox->view()->window(), comboBox, clock);
}

// Covers a view that is already visible when the modifier is made, for which no show event will
// come.
void TarrowKeepsExpanded::appearIfShown()
{
    if (view_ && view_->isVisible()) {
        appeared_ = true;
        sync(condition_);
    }
}

bool TarrowKeepsExpanded::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (watched == popup_ && popup_ != view_) {
        // However the popup closes (a choice, a click outside, Escape), it is no longer open.
        if (type == QEvent::Show) {
            conditionChanged(true);
        } else if (type == QEvent::Hide) {
            conditionChanged(false);
        }
    } else if (watched == view_ && !event->spontaneous()) {
        if (type == QEvent::Show && !appeared_) {
            appeared_ = true;
            sync(condition_);
        } else if (type == QEvent::Hide && appeared_) {
            appeared_ = false;
            releaseImmediately();
        }
    }
    // The events are only watched; the base filter returns false, so they still reach the view or
    // popup.
    return QObject::eventFilter(watched, event);
}

void TarrowKeepsExpanded::conditionChanged(bool active)
{
    if (active == condition_) {
        return;
    }
    // Stored even while the view is hidden, so that its next show event acts on the latest value.
    condition_ = active;
    if (appeared_) {
        sync(active);
    }
}

void TarrowKeepsExpanded::sync(bool active)
{
    if (!active) {
        scheduleRelease();
        return;
    }
    // A condition that returns within the delay cancels the waiting release and keeps the same
    // pin, so no gap arises.
    if (auto task = std::exchange(releaseTask_, std::nullopt)) {
        task->cancel();
    }
    if (!handle_) {
        const auto services = TarrowEnvironmentValues::of(view_).appServices;
        handle_ = services->resolve<TarrowPresentationPinningKey>()->pin(pinReason);
    }
}

void TarrowKeepsExpanded::scheduleRelease()
{
    if (!handle_) {
        return;
    }
    if (releaseTask_) {
        releaseTask_->cancel();
    }
    releaseTask_ = CancellationToken();
    // A condition that ends at 10.0 s releases at 10.4 s, unless it comes back first.
    const Clock::Instant deadline = clock_.now() + releaseDelay;
    // The watcher and token are passed as arguments, so the coroutine holds its own copies, which
    // outlast this object.
    startDetached([this, deadline, watcher = lifetime_.watcher(), token = *releaseTask_] {
        return releaseAt(this, deadline, watcher, token);
    });
}

// Static because the modifier may be destroyed during the sleep; the pointer must not be used
// before the watcher says it is alive.
QCoro::Task<> TarrowKeepsExpanded::releaseAt(TarrowKeepsExpanded* modifier, Clock::Instant deadline,
                                             LifetimeGuard::Watcher watcher, CancellationToken token)
{
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    try {
        co_await modifier->clock_.sleepUntil(deadline, token);
    } catch (const CancellationError&) {
        co_return;
    }
    // Checked again because either may have changed while the coroutine was suspended.
    if (token.isCancelled() || !watcher.isAlive()) {
        co_return;
    }
    modifier->releaseImmediately();
}

// Each member is emptied before its object is called, so a nested or repeated call finds nothing
// left to release.
void TarrowKeepsExpanded::releaseImmediately()
{
    if (auto task = std::exchange(releaseTask_, std::nullopt)) {
        task->cancel();
    }
    if (auto handle = std::exchange(handle_, nullptr)) {
        handle->release();
    }
}
