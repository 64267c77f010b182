#pragma once

#include "TarrowKit/App/TarrowActivationPolicy.h"

#include <QObject>

#include <memory>
#include <optional>
#include <set>

// Makes the application a regular one while one of its own windows (settings, onboarding) is
// shown, and an accessory again once the last has closed. The return waits one event-loop turn, so
// a window shown in the same turn as another closes keeps the regular policy throughout. A refused
// change is logged and tried again at the next change. Main thread only.
class ForegroundSurfaceActivationController {
public:
    enum class Surface { onboarding, settings };

    explicit ForegroundSurfaceActivationController(TarrowActivationPolicy& policy);
    ~ForegroundSurfaceActivationController();

    void present(Surface surface);
    void dismiss(Surface surface);
    // Shown and not dismissed since.
    bool isPresented(Surface surface) const { return visibleSurfaces_.contains(surface); }

    std::optional<TarrowActivationPolicy::Policy> appliedPolicy() const { return appliedPolicy_; }

private:
    void apply(TarrowActivationPolicy::Policy policy);
    void cancelPendingAccessoryTransition();

    TarrowActivationPolicy& policy_;
    std::set<Surface> visibleSurfaces_;
    std::optional<TarrowActivationPolicy::Policy> appliedPolicy_;
    // The scheduled return to accessory: posted to the next turn; destroying the object cancels it.
    std::unique_ptr<QObject> pendingAccessoryTransition_;
};
