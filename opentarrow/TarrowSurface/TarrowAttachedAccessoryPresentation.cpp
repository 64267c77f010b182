/*
 * Decides when the accessory card takes layout space and when its surface is visible. New inputs,
 * content sizes and requests are reduced to one yes or no; when that answer flips, the running
 * sequence is cancelled and a new detached one reveals or dismisses the card in timed steps. The
 * steps write two published flags inside a transaction that carries the animation, and each write
 * calls the state listener. Sizes and blur are derived from these flags, the content size and the
 * current inputs. A sequence must check after each wait that it still counts.
 */
#include "TarrowSurface/TarrowAttachedAccessoryPresentation.h"

#include "Support/CancellationError.h"
#include "Support/DetachedTask.h"
#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/TarrowWaitDuration.h"

#include <algorithm>

namespace {

TarrowAnimation criticallyDampedSpring(double response)
{
    return TarrowAnimation::spring(std::max(response, 0.0), 1, 0);
}

TarrowAnimation reducedMotionEaseOut()
{
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut,
                                  TarrowAttachedAccessoryPresentation::reducedMotionDuration);
}

// Asked before self is touched: the watcher covers a destroyed object, the token a newer sequence.
// Neither check reads self.
bool isStopped(const LifetimeGuard::Watcher& watcher, const CancellationToken& token)
{
    return !watcher.isAlive() || token.isCancelled();
}

} // namespace

TarrowAttachedAccessoryPresentation::TarrowAttachedAccessoryPresentation(Clock& clock, Inputs inputs)
    : clock_(clock), inputs_(std::move(inputs))
{
    const auto notify = [this] {
        if (onStateChange_) {
            onStateChange_();
        }
    };
    occupiesLayout_.setAfterAssignment(notify);
    surfaceVisible_.setAfterAssignment(notify);
    // The key is set without comparing, so a first sequence is started even when the answer is no.
    presentationKey_ = presentationRequested();
    restartPresentation();
}

TarrowAttachedAccessoryPresentation::~TarrowAttachedAccessoryPresentation()
{
    if (presentationTask_) {
        presentationTask_->cancel();
    }
}

void TarrowAttachedAccessoryPresentation::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    restartPresentationIfNeeded();
}

void TarrowAttachedAccessoryPresentation::setContentSize(QSizeF size)
{
    contentSize_ = size;
    restartPresentationIfNeeded();
}

void TarrowAttachedAccessoryPresentation::setRequestedPresentation(std::optional<bool> requested)
{
    requestedPresentation_ = requested;
    restartPresentationIfNeeded();
}

bool TarrowAttachedAccessoryPresentation::hasContentSize() const
{
    return contentSize_.width() > 0 && contentSize_.height() > 0;
}

// Content without a wrapper makes no request, and that counts as yes.
bool TarrowAttachedAccessoryPresentation::presentationRequested() const
{
    return inputs_.isChromeExpanded && hasContentSize() && requestedPresentation_.value_or(true);
}

QSizeF TarrowAttachedAccessoryPresentation::cardSize() const
{
    if (!hasContentSize()) {
        return QSizeF(0, 0);
    }
    const auto& insets = inputs_.style.contentInsets;
    return QSizeF(contentSize_.width() + insets.leading + insets.trailing,
                  contentSize_.height() + insets.top + insets.bottom);
}

double TarrowAttachedAccessoryPresentation::retainedWidth() const
{
    if (!occupiesLayout()) {
        return 0;
    }
    const auto& insets = inputs_.style.contentInsets;
    const double cardWidth = contentSize_.width() + insets.leading + insets.trailing;
    if (inputs_.isChromeExpanded) {
        return cardWidth;
    }
    // A collapsing card narrows to the chrome but does not grow: with a card of 300, a chrome of
    // 180 gives 180 and one of 400 gives 300.
    return std::min(std::max(inputs_.collapsedChromeWidth, 0.0), cardWidth);
}

double TarrowAttachedAccessoryPresentation::frameHeight() const
{
    if (!occupiesLayout()) {
        return 0;
    }
    const auto& insets = inputs_.style.contentInsets;
    // With gap 8, insets 6 and 6 and content 40 the height is 60.
    return inputs_.style.gap + insets.top + contentSize_.height() + insets.bottom;
}

double TarrowAttachedAccessoryPresentation::gap() const
{
    return hasContentSize() ? inputs_.style.gap : 0;
}

double TarrowAttachedAccessoryPresentation::blurRadius() const
{
    return surfaceVisible() || inputs_.reduceMotion ? 0 : inputs_.style.motion.blurRadius;
}

std::optional<TarrowAnimation>
TarrowAttachedAccessoryPresentation::chromeGeometryAnimation(std::optional<TarrowAnimation> chromeAnimation) const
{
    return inputs_.reduceMotion ? std::optional(reducedMotionEaseOut()) : chromeAnimation;
}

void TarrowAttachedAccessoryPresentation::restartPresentationIfNeeded()
{
    const bool requested = presentationRequested();
    // Changes that leave the answer the same must not restart the delay or the wait of a running
    // sequence.
    if (requested == presentationKey_) {
        return;
    }
    presentationKey_ = requested;
    restartPresentation();
}

void TarrowAttachedAccessoryPresentation::restartPresentation()
{
    if (presentationTask_) {
        presentationTask_->cancel();
    }
    CancellationToken token;
    presentationTask_ = token;
    // Everything is passed as an argument and the clock is bound directly, so a sequence that
    // resumes after this object is gone can stop without reading it. The clock must outlive the
    // sequence.
    startDetached([this, watcher = lifetime_.watcher(), &clock = clock_, token, requested = presentationKey_] {
        return updatePresentation(this, watcher, clock, token, requested);
    });
}

void TarrowAttachedAccessoryPresentation::assign(Published<bool>& property, bool value,
                                                 std::optional<TarrowAnimation> animation)
{
    // The state listener reads the animation from the current transaction, so the write has to
    // happen inside it.
    TarrowTransaction::with(std::move(animation), [&] { property = value; });
}

QCoro::Task<> TarrowAttachedAccessoryPresentation::updatePresentation(TarrowAttachedAccessoryPresentation* self,
                                                                      LifetimeGuard::Watcher watcher, Clock& clock,
                                                                      CancellationToken token, bool requested)
{
    // The request may be outdated or self gone before the first step, so this precedes the copy of
    // inputs_.
    if (isStopped(watcher, token)) {
        co_return;
    }
    // The sequence works with the inputs of the update that started it.
    const Inputs inputs = self->inputs_;
    if (requested) {
        co_await reveal(self, watcher, clock, token, inputs);
    } else {
        co_await dismiss(self, watcher, clock, token, inputs);
    }
}

QCoro::Task<> TarrowAttachedAccessoryPresentation::reveal(TarrowAttachedAccessoryPresentation* self,
                                                          LifetimeGuard::Watcher watcher, Clock& clock,
                                                          CancellationToken token, Inputs inputs)
{
    // The card takes its space at once, still invisible.
    self->assign(self->occupiesLayout_, true, std::nullopt);
    self->assign(self->surfaceVisible_, false, std::nullopt);
    if (inputs.reduceMotion) {
        self->assign(self->surfaceVisible_, true, std::nullopt);
        co_return;
    }
    try {
        // With the standard motion the fade-in starts 0.22 seconds after the space was taken.
        co_await clock.sleep(TarrowWaitDuration::of(inputs.style.motion.revealDelay), token);
    } catch (const CancellationError&) {
        co_return;
    }
    // A normal end of the sleep does not prove that self is still there, so this comes before the
    // next use.
    if (isStopped(watcher, token)) {
        co_return;
    }
    self->assign(self->surfaceVisible_, true, criticallyDampedSpring(inputs.style.motion.revealDuration));
}

QCoro::Task<> TarrowAttachedAccessoryPresentation::dismiss(TarrowAttachedAccessoryPresentation* self,
                                                           LifetimeGuard::Watcher watcher, Clock& clock,
                                                           CancellationToken token, Inputs inputs)
{
    // A card that collapses with the chrome keeps its height as long as the chrome takes to go.
    const bool retainForChrome = !inputs.isChromeExpanded && self->occupiesLayout();
    const auto fadeOut =
        inputs.reduceMotion ? reducedMotionEaseOut() : criticallyDampedSpring(inputs.style.motion.dismissalDuration);
    self->assign(self->surfaceVisible_, false, fadeOut);
    // A card without space has nothing to give back, so there is no wait.
    if (!self->occupiesLayout()) {
        co_return;
    }
    // A collapsing chrome sets the wait; under an expanded one the space stays for
    // dismissalDuration, 0.2 seconds by default.
    const double wait = retainForChrome ? inputs.chromeDismissalRetention : inputs.style.motion.dismissalDuration;
    try {
        co_await clock.sleep(TarrowWaitDuration::of(wait), token);
    } catch (const CancellationError&) {
        // A reveal that cancels this wait finds the space still taken, so the layout does not
        // jump.
        co_return;
    }
    if (isStopped(watcher, token)) {
        co_return;
    }
    self->assign(self->occupiesLayout_, false, std::nullopt);
}
