#include "linux/desktop/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

bool DesktopNotifications::notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    // The application, no notification to replace, its icon, the texts, no actions, no hints and
    // the service's own time-out.
    message << QString("Orvane") << 0U << QString("org.orvane.Orvane") << summary << body << QStringList()
            << QVariantMap() << -1;
    constexpr int answerMilliseconds = 1000;
    const QDBusMessage answer = bus.call(message, QDBus::Block, answerMilliseconds);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        // Qt's bus thread hands a refusal back, then reports it once more to the main thread. A
        // start that fails ends at once, and may do so while that report is still being made,
        // after the types it is made of are gone: Qt then warns on the error output. The bus
        // thread reads answers in turn, so one more round trip waits for the report.
        bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus.Peer", "Ping"),
                 QDBus::Block, answerMilliseconds);
    }
    return answer.type() == QDBusMessage::ReplyMessage;
}
