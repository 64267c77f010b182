#pragma once

#include "Ports/LoginItemStatus.h"

// The desktop's record that starts the application at login. Calls are synchronous
// and run on the main thread.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    // Both throw LoginItemError.
    virtual void registerLoginItem() = 0;
    virtual void unregisterLoginItem() = 0;
    // Shows the person where the desktop lets them approve login items.
    virtual void openLoginItemsSettings() = 0;
};
