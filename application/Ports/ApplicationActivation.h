#pragma once

#include "Support/Subscription.h"

#include <functional>

// Tells when the application becomes the active one, which on the desktop means that
// one of its windows took the keyboard focus. Observers run on the main thread.
class ApplicationActivation {
public:
    virtual ~ApplicationActivation() = default;
    [[nodiscard]] virtual Subscription observeBecameActive(std::function<void()> observer) = 0;
};
