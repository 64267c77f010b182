#pragma once

#include <memory>

class InputActivity;
class WaylandConnection;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle_timeout;

// Reports the session's idle and resumed moments to an InputActivity through the
// compositor's idle notification for the seat: ext_idle_notifier_v1 where offered, else
// KDE's org_kde_kwin_idle (wlroots compositors before ext-idle-notify). With no input the
// compositor sends one idled and nothing more. Main thread only.
class WaylandIdleNotification {
public:
    // nullptr when the compositor offers neither protocol. Both arguments must outlive it.
    static std::unique_ptr<WaylandIdleNotification> create(WaylandConnection& connection, InputActivity& activity);

    ~WaylandIdleNotification();
    WaylandIdleNotification(const WaylandIdleNotification&) = delete;
    WaylandIdleNotification& operator=(const WaylandIdleNotification&) = delete;

private:
    explicit WaylandIdleNotification(WaylandConnection& connection);

    WaylandConnection& connection_;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle_timeout* timeout_ = nullptr;
};
