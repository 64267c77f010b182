/*
 * Turns the fired watches of one D-Bus service into idled() and resumed() calls on an
 * InputActivity. The constructor waits until the bus is known to answer, then subscribes to the
 * firing signal and asks for an idle and a user-active watch; the replies bring the ids that
 * watchFired() compares with. The idle watch keeps its id until the destructor, while the
 * user-active one gives its id up when it fires and is asked for anew at the next idle firing.
 */
#include "linux/desktop/MutterIdleMonitor.h"

#include "linux/SessionBusProbe.h"

#include "linux/InputActivity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <chrono>

namespace {

constexpr auto service = "org.gnome.Mutter.IdleMonitor";
constexpr auto path = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr auto interface = "org.gnome.Mutter.IdleMonitor";

} // namespace

MutterIdleMonitor::MutterIdleMonitor(InputActivity& activity, QDBusConnection bus)
    : activity_(activity), bus_(std::move(bus))
{
    // A bus that does not answer would hold the start up in the subscription below.
    SessionBusProbe::whenAnswering(bus_, this, [this](bool answers) {
        if (!answers) {
            return;
        }
        // Subscribed before the watches are added, so that no firing is missed.
        subscribed_ =
            bus_.connect(service, path, interface, QStringLiteral("WatchFired"), this, SLOT(watchFired(uint)));
        addWatch(Watch::idle);
        addWatch(Watch::userActive);
    });
}

MutterIdleMonitor::~MutterIdleMonitor()
{
    if (!subscribed_) {
        return;
    }
    bus_.disconnect(service, path, interface, QStringLiteral("WatchFired"), this, SLOT(watchFired(uint)));
    removeWatch(idleWatch_);
    removeWatch(userActiveWatch_);
}

void MutterIdleMonitor::addWatch(Watch watch)
{
    auto call = QDBusMessage::createMethodCall(service, path, interface,
                                               watch == Watch::idle ? QStringLiteral("AddIdleWatch")
                                                                    : QStringLiteral("AddUserActiveWatch"));
    if (watch == Watch::idle) {
        // The C++ type decides the D-Bus type sent, so the count is cast to an unsigned 64-bit
        // number whatever type chrono counts in.
        call << static_cast<qulonglong>(
            std::chrono::duration_cast<std::chrono::milliseconds>(InputActivity::idleTimeout).count());
    } else {
        // Set from the call to its answer: userActiveWatch_ is still empty in that time, and an
        // idle firing would otherwise add a second watch.
        userActivePending_ = true;
    }
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, watch](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (watch == Watch::userActive) {
            userActivePending_ = false;
        }
        if (reply.isError()) {
            // No GNOME session: nothing will be reported.
            return;
        }
        (watch == Watch::idle ? idleWatch_ : userActiveWatch_) = reply.value();
    });
}

void MutterIdleMonitor::removeWatch(std::optional<uint>& id)
{
    // Empty when adding failed or is not answered yet and, for the user-active watch, once it has
    // fired.
    if (!id) {
        return;
    }
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("RemoveWatch"));
    call << *id;
    bus_.asyncCall(call);
    id.reset();
}

void MutterIdleMonitor::watchFired(uint id)
{
    if (idleWatch_ && id == *idleWatch_) {
        activity_.idled();
        // A user-active watch fires once: a new one waits for the next input.
        if (!userActiveWatch_ && !userActivePending_) {
            addWatch(Watch::userActive);
        }
    } else if (userActiveWatch_ && id == *userActiveWatch_) {
        userActiveWatch_.reset();
        activity_.resumed();
    }
}
