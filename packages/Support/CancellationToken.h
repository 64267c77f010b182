#pragma once

#include "Support/CancellationRegistration.h"

#include <functional>
#include <memory>

// A shared cancellation flag, taken when work starts and passed down every layer.
// Copies share one state. A child token is cancelled with its parent and can also be
// cancelled alone. Callbacks run once, on the thread that cancels, outside any lock.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;

    CancellationToken makeChild() const;

    // Runs `callback` when the token is cancelled, at once when it already is.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    std::shared_ptr<CancellationState> state_;
};
