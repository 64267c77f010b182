#include "Views/ForegroundSurfaceActivationController.h"

#include <QMetaObject>
#include <QtGlobal>

namespace {

long rawValue(TarrowActivationPolicy::Policy policy)
{
    return policy == TarrowActivationPolicy::Policy::regular ? 0 : 1;
}

} // namespace

ForegroundSurfaceActivationController::ForegroundSurfaceActivationController(TarrowActivationPolicy& policy)
    : policy_(policy)
{
}

ForegroundSurfaceActivationController::~ForegroundSurfaceActivationController() = default;

void ForegroundSurfaceActivationController::present(Surface surface)
{
    cancelPendingAccessoryTransition();
    visibleSurfaces_.insert(surface);
    if (appliedPolicy_ == TarrowActivationPolicy::Policy::regular) {
        return;
    }
    apply(TarrowActivationPolicy::Policy::regular);
}

void ForegroundSurfaceActivationController::dismiss(Surface surface)
{
    if (visibleSurfaces_.erase(surface) == 0 || !visibleSurfaces_.empty()) {
        return;
    }
    cancelPendingAccessoryTransition();
    pendingAccessoryTransition_ = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        pendingAccessoryTransition_.get(),
        [this] {
            if (visibleSurfaces_.empty() && appliedPolicy_ != TarrowActivationPolicy::Policy::accessory) {
                apply(TarrowActivationPolicy::Policy::accessory);
            }
            // Deleting the object this call runs on is safe only after the call: hand it to the loop.
            pendingAccessoryTransition_.release()->deleteLater();
        },
        Qt::QueuedConnection);
}

void ForegroundSurfaceActivationController::apply(TarrowActivationPolicy::Policy policy)
{
    if (policy_.setPolicy(policy)) {
        appliedPolicy_ = policy;
    } else {
        qWarning("Orvane could not change its activation policy to %ld", rawValue(policy));
    }
}

void ForegroundSurfaceActivationController::cancelPendingAccessoryTransition()
{
    pendingAccessoryTransition_.reset();
}
