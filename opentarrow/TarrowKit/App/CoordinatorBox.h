#pragma once

#include "Support/LifetimeGuard.h"

#include <optional>

class AppCoordinator;

// Lets what is made before the coordinator is complete (the default surface's views and
// actions) reach it later: empty until the coordinator fills it at the end of its construction,
// and empty again once the coordinator is gone. Main thread only.
class CoordinatorBox {
public:
    // The coordinator, or null when not yet filled or already destroyed.
    AppCoordinator* coordinator() const
    {
        return target_ && target_->watcher.isAlive() ? target_->coordinator : nullptr;
    }

    void fill(AppCoordinator& coordinator, LifetimeGuard::Watcher watcher)
    {
        target_ = Target{&coordinator, std::move(watcher)};
    }

private:
    struct Target {
        AppCoordinator* coordinator;
        LifetimeGuard::Watcher watcher;
    };

    std::optional<Target> target_;
};
