/*
 * Drives the panel through its states for the launch self-checks and reports whether it followed.
 * Both tests wait for the first compact placement and then ask for the expanded panel; one stops
 * there, the other also checks the shell state and goes back to compact. The waits poll the
 * surface, and since the coordinator can be destroyed during any pause, its members are read only
 * after the watcher says it is alive.
 */
#include "TarrowKit/App/AppCoordinator.h"

#include "Support/CancellationError.h"
#include "TarrowKit/App/AppState.h"

QCoro::Task<bool> AppCoordinator::waitForSurfaceState(TarrowState state, double timeout)
{
    constexpr Clock::Duration pollInterval = secondsDuration(0.05);
    Clock& clock = environment_.clock;
    const LifetimeGuard::Watcher alive = watcher();
    // With a timeout of 20 s and a pause of 0.05 s the state is looked at about 400 times at most.
    const Clock::Instant deadline = clock.now() + secondsDuration(timeout);
    while (clock.now() < deadline) {
        if (!alive.isAlive()) {
            co_return false;
        }
        if (surface_->state() == state) {
            co_return true;
        }
        try {
            QCoro::Task<> pause = clock.sleep(pollInterval, CancellationToken());
            co_await std::move(pause);
        } catch (const CancellationError&) {
            // A pause that ends early only means looking again sooner.
        }
    }
    // A last look catches a state reached during the final pause. A timeout of zero skips the loop
    // and still gets this one look.
    co_return alive.isAlive() && surface_->state() == state;
}

// Each wait gets the whole timeout, so with 20 s the three waits can take up to 60 s together.
QCoro::Task<bool> AppCoordinator::runLaunchSmokeTest(double timeout)
{
    const LifetimeGuard::Watcher alive = watcher();
    QCoro::Task<bool> firstPlacement = waitForSurfaceState(TarrowState::compact, timeout);
    // A wait that ended with true does not prove the coordinator is still there when this
    // coroutine resumes, so it is asked again.
    if (!co_await std::move(firstPlacement) || !alive.isAlive()) {
        co_return false;
    }
    showTarrow(TarrowExpansionBehavior::userInitiated());
    QCoro::Task<bool> expanded = waitForSurfaceState(TarrowState::expanded, timeout);
    if (!co_await std::move(expanded) || !alive.isAlive()) {
        co_return false;
    }
    // The shell state learns of the move on a later turn: read it one polling interval on.
    try {
        QCoro::Task<> settle = environment_.clock.sleep(secondsDuration(0.05), CancellationToken());
        co_await std::move(settle);
    } catch (const CancellationError&) {
    }
    if (!alive.isAlive() || !appState_->isTarrowVisible()) {
        co_return false;
    }
    hideTarrow();
    QCoro::Task<bool> compactAgain = waitForSurfaceState(TarrowState::compact, timeout);
    co_return co_await std::move(compactAgain);
}

QCoro::Task<bool> AppCoordinator::prepareForUISmokeTest(double timeout)
{
    const LifetimeGuard::Watcher alive = watcher();
    QCoro::Task<bool> firstPlacement = waitForSurfaceState(TarrowState::compact, timeout);
    if (!co_await std::move(firstPlacement) || !alive.isAlive()) {
        co_return false;
    }
    showTarrow(TarrowExpansionBehavior::userInitiated());
    QCoro::Task<bool> expanded = waitForSurfaceState(TarrowState::expanded, timeout);
    co_return co_await std::move(expanded);
}
