#pragma once

#include <QString>

// The desktop's notification service (org.freedesktop.Notifications on the session bus): where a
// person hears what Orvane must tell them when it has no window to tell it in.
class DesktopNotifications {
public:
    // Shows `body` under `summary`: whether the service took it. Waits at most a second, and not
    // at all where the session has no bus or no such service.
    static bool notify(const QString& summary, const QString& body);
};
