/*
 * Has the compositor time the seat's inactivity and passes its idled and resumed events on to an
 * InputActivity. `create` tries ext_idle_notifier_v1 first and org_kde_kwin_idle second, so an
 * object holds a proxy of one protocol, never both. The callbacks run with the InputActivity as
 * their listener data, and the destructor gives up whichever proxy was made.
 */
#include "linux/wayland/WaylandIdleNotification.h"

#include "linux/InputActivity.h"
#include "linux/wayland/WaylandConnection.h"

#include <ext-idle-notify-v1-client-protocol.h>
#include <kde-idle-client-protocol.h>

#include <chrono>

namespace {

// Both protocols take whole milliseconds in 32 bits: a timeout of 5 s would be sent as 5000.
std::uint32_t timeoutMilliseconds()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(InputActivity::idleTimeout).count());
}

// A template because each protocol's listener expects its own proxy type as the second parameter.
template <typename Proxy>
void onIdled(void* data, Proxy*)
{
    static_cast<InputActivity*>(data)->idled();
}

template <typename Proxy>
void onResumed(void* data, Proxy*)
{
    static_cast<InputActivity*>(data)->resumed();
}

} // namespace

std::unique_ptr<WaylandIdleNotification> WaylandIdleNotification::create(WaylandConnection& connection,
                                                                         InputActivity& activity)
{
    std::unique_ptr<WaylandIdleNotification> watch(new WaylandIdleNotification(connection));
    if (auto* notifier = static_cast<ext_idle_notifier_v1*>(connection.bind(ext_idle_notifier_v1_interface, 1))) {
        // Static because libwayland keeps the pointer to the listener, not a copy: it must outlive
        // this call.
        static const ext_idle_notification_v1_listener listener = {
            .idled = &onIdled<ext_idle_notification_v1>,
            .resumed = &onResumed<ext_idle_notification_v1>,
        };
        watch->notification_ =
            ext_idle_notifier_v1_get_idle_notification(notifier, timeoutMilliseconds(), connection.seat());
        ext_idle_notification_v1_add_listener(watch->notification_, &listener, &activity);
        // The notification lives on without its factory.
        ext_idle_notifier_v1_destroy(notifier);
    } else if (auto* idle = static_cast<org_kde_kwin_idle*>(connection.bind(org_kde_kwin_idle_interface, 1))) {
        static const org_kde_kwin_idle_timeout_listener listener = {
            .idle = &onIdled<org_kde_kwin_idle_timeout>,
            .resumed = &onResumed<org_kde_kwin_idle_timeout>,
        };
        watch->timeout_ = org_kde_kwin_idle_get_idle_timeout(idle, connection.seat(), timeoutMilliseconds());
        org_kde_kwin_idle_timeout_add_listener(watch->timeout_, &listener, &activity);
        // The interface has no destructor request: only the proxy is freed.
        org_kde_kwin_idle_destroy(idle);
    } else {
        // `watch` goes away here with both proxies null, so its destructor only flushes.
        return nullptr;
    }
    connection.flush();
    return watch;
}

WaylandIdleNotification::WaylandIdleNotification(WaylandConnection& connection) : connection_(connection) {}

WaylandIdleNotification::~WaylandIdleNotification()
{
    if (notification_) {
        ext_idle_notification_v1_destroy(notification_);
    }
    if (timeout_) {
        // Unlike the generated destroy call, release also tells the compositor to drop the
        // timeout.
        org_kde_kwin_idle_timeout_release(timeout_);
    }
    connection_.flush();
}
