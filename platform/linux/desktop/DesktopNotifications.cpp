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
    return bus.call(message, QDBus::Block, answerMilliseconds).type() == QDBusMessage::ReplyMessage;
}
