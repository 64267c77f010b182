#pragma once

#include <QDBusConnection>

#include <QString>

#include <functional>

class QObject;

// Whether a bus answers at all, asked without waiting: Qt's calls that name a service (a signal
// subscription looks its owner up, `isServiceRegistered`, a QDBusInterface reads its service's
// description) wait up to 25 s for a bus or a service that has stopped answering, on the thread
// that makes them. Those are made only once the bus (or the service) has answered a ping within
// `answerMilliseconds`. Main thread only.
class SessionBusProbe {
public:
    static constexpr int answerMilliseconds = 2000;

    // Calls `then` once, on a later turn of the event loop: true when the bus (or `service` on
    // it, where one is named) answered in time, an error being an answer; never once `context`
    // is gone.
    static void whenAnswering(const QDBusConnection& bus, QObject* context, std::function<void(bool answers)> then,
                              const QString& service = {});
    // Whether the bus has `service` (NameHasOwner), waiting `answerMilliseconds` at most; false
    // also when the bus does not answer in time, and at once while the session bus's last
    // answer to either question was none.
    static bool hasOwner(const QDBusConnection& bus, const QString& service);
};
