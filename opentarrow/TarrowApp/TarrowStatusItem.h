#pragma once

#include "TarrowApp/TarrowStatusAction.h"
#include "TarrowApp/TarrowStatusMenu.h"

#include <QIcon>

#include <functional>
#include <optional>
#include <string>

// The application's item in the desktop's status area (the tray). It shows an icon with a
// tooltip and opens its menu on a click; choosing an item calls `onChoice`. Main thread only.
class TarrowStatusItem {
public:
    using Choice = std::function<void(TarrowStatusAction action, const std::optional<std::string>& moduleID)>;

    virtual ~TarrowStatusItem() = default;

    // Shows the item; a later call replaces icon and tooltip.
    virtual void show(const QIcon& icon, const std::string& tooltip) = 0;
    // Replaces the menu.
    virtual void setMenu(const TarrowStatusMenu& menu) = 0;

    Choice onChoice;
};
