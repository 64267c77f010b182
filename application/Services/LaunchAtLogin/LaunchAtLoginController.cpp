/*
 * Mirrors the desktop's login-item status into a published state and passes changes on to the
 * service. A change goes through refresh(), which asks the service again, so the shown state is
 * what the service reports and not what was requested. Activations reach the same refresh()
 * through the event loop.
 */
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"

#include "Ports/LoginItemError.h"

#include <QCoreApplication>
#include <QMetaObject>

LaunchAtLoginController::LaunchAtLoginController(LoginItemService& service, ApplicationActivation& activation)
    : state(stateFor(service.status())), service_(service)
{
    activationSubscription_ = activation.observeBecameActive([this] {
        // Refreshes after the activation's own work, and not at all once the
        // controller is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, watcher = guard_.watcher()] {
                if (watcher.isAlive()) {
                    refresh();
                }
            },
            Qt::QueuedConnection);
    });
}

LaunchAtLoginController::State LaunchAtLoginController::stateFor(LoginItemStatus status)
{
    switch (status) {
    case LoginItemStatus::notRegistered: return State::disabled;
    case LoginItemStatus::enabled: return State::enabled;
    case LoginItemStatus::requiresApproval: return State::requiresApproval;
    case LoginItemStatus::notFound: return State::unavailable;
    }
    // Reached only by a value outside the enumerators.
    return State::unavailable;
}

void LaunchAtLoginController::refresh()
{
    const State newState = stateFor(service_.status());
    // An error belongs to the state it was raised in; while the state stays the same, the message
    // stays too.
    if (newState != state.value()) {
        errorMessage.set(std::nullopt);
    }
    state.set(newState);
}

void LaunchAtLoginController::setEnabled(bool enabled)
{
    errorMessage.set(std::nullopt);
    const LoginItemStatus status = service_.status();
    try {
        if (enabled) {
            // The item waits for approval, so the settings are opened instead of registering it
            // again.
            if (status == LoginItemStatus::requiresApproval) {
                refresh();
                service_.openLoginItemsSettings();
                return;
            }
            if (status == LoginItemStatus::enabled) {
                refresh();
                return;
            }
            service_.registerLoginItem();
        } else {
            if (status == LoginItemStatus::notRegistered) {
                refresh();
                return;
            }
            service_.unregisterLoginItem();
        }
        refresh();
    } catch (const LoginItemError& error) {
        // Refresh first: it clears the message when the state has changed, so the error must be
        // set after it.
        refresh();
        errorMessage.set(error.description());
    }
}

void LaunchAtLoginController::openLoginItemsSettings()
{
    service_.openLoginItemsSettings();
}
