#pragma once

#include "Support/CancellationError.h"
#include "Support/DescribedError.h"
#include "Support/LifetimeGuard.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>

// Awaits one keyring call. A failure the keyring describes goes to `report`, after
// `context`, unless `owner` has gone meanwhile; a cancellation ends the call silently.
// Returns whether the call succeeded.
inline QCoro::Task<bool> keyringCall(QCoro::Task<> call, LifetimeGuard::Watcher owner,
                                     std::function<void(const std::string&)> report, std::string context = {})
{
    try {
        co_await std::move(call);
        co_return true;
    } catch (const CancellationError&) {
        co_return false;
    } catch (const DescribedError& error) {
        if (owner.isAlive()) {
            report(context + error.description());
        }
        co_return false;
    }
}
