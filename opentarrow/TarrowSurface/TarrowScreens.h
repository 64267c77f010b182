#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/TarrowScreen.h"

#include <functional>
#include <optional>
#include <vector>

// The desktop's screens and their changes. Main thread only.
class TarrowScreens {
public:
    virtual ~TarrowScreens() = default;

    virtual std::vector<TarrowScreen> screens() const = 0;
    // The screen a panel goes to when nobody names one; none without screens.
    virtual std::optional<TarrowScreen> mainScreen() const = 0;
    // Calls `onChange` after screens were added, removed, moved or resized, from the event
    // loop (never inside the change itself); several changes in one turn may call it once.
    [[nodiscard]] virtual Subscription observeParameterChanges(std::function<void()> onChange) = 0;
};
