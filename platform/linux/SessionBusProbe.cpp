/*
 * Finds out whether a D-Bus bus or service still responds, by an asynchronous ping or by a
 * blocking owner lookup with a short limit. Both judge the reply with isSilence, which tells a
 * timeout from an error that was really sent. A ping of the bus itself and a lookup that was sent
 * record the outcome in busSilent, which the next lookup consults before asking.
 */
#include "linux/SessionBusProbe.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMetaObject>
#include <QObject>

namespace {

QDBusMessage busCall(const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          interface, method);
}

// An error that is no answer: the call's time ran out.
bool isSilence(const QDBusError& error)
{
    return error.isValid() && (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout);
}

// Whether the session bus's last answer was none: asked again later, it is not waited for.
bool busSilent = false;

} // namespace

// Once busSilent is true, only a ping without a service name clears it, because hasOwner returns
// before asking while it is set.
void SessionBusProbe::whenAnswering(const QDBusConnection& bus, QObject* context, std::function<void(bool answers)> then,
                                    const QString& service)
{
    if (!bus.isConnected()) {
        // Queued, so the callback comes on a later turn here too and is dropped if context is
        // destroyed first.
        QMetaObject::invokeMethod(context, [then = std::move(then)] { then(false); }, Qt::QueuedConnection);
        return;
    }
    // The bus answers a ping of a service that is not there itself.
    QDBusMessage ping = service.isEmpty()
                            ? busCall(QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))
                            : QDBusMessage::createMethodCall(service, QStringLiteral("/"),
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    // The watcher is a child of context and goes with it, pending or not.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ping, answerMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then), ofTheBus = service.isEmpty()](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const bool silent = isSilence(done->error());
                         // One service's silence says nothing about the bus, so it leaves the flag
                         // alone.
                         if (ofTheBus) {
                             busSilent = silent;
                         }
                         then(!silent);
                     });
}

bool SessionBusProbe::hasOwner(const QDBusConnection& bus, const QString& service)
{
    if (!bus.isConnected() || busSilent) {
        return false;
    }
    QDBusMessage ask = busCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({service});
    const QDBusMessage answer = bus.call(ask, QDBus::Block, answerMilliseconds);
    busSilent = answer.type() == QDBusMessage::ErrorMessage && isSilence(QDBusError(answer));
    // A reply without arguments yields an invalid QVariant, which reads as false.
    return answer.type() == QDBusMessage::ReplyMessage && answer.arguments().value(0).toBool();
}
