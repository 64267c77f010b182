#include "linux/KWinScripts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>

namespace {

constexpr auto kwinService = "org.kde.KWin";
constexpr auto scriptingPath = "/Scripting";
constexpr auto scriptingInterface = "org.kde.kwin.Scripting";
// One name for every script of Orvane's: a script loaded under a name KWin still knows is
// refused, so an earlier one is unloaded first.
const QString pluginName = QStringLiteral("org.orvane.Orvane.once");

QDBusMessage scriptingCall(const QString& method, const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface, method);
    message.setArguments(arguments);
    return message;
}

// Sends `message` and hands its reply to `then`, unless `context` went first.
void callThen(const QDBusMessage& message, QObject* context, std::function<void(const QDBusMessage&)> then)
{
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         then(finished->reply());
                     });
}

} // namespace

void KWinScripts::runOnce(const QString& source, QObject* context, std::function<void(bool ran)> done)
{
    // KWin reads the script from a file: one only this user can read, in their runtime folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    auto file = std::make_shared<QTemporaryFile>(folder + "/orvane-kwin-XXXXXX.js");
    if (!QDBusConnection::sessionBus().isConnected() || !file->open()
        || file->write(source.toUtf8()) != source.toUtf8().size() || !file->flush()) {
        QMetaObject::invokeMethod(
            context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    callThen(scriptingCall("unloadScript", {pluginName}), context, [file, context, done](const QDBusMessage&) {
        callThen(scriptingCall("loadScript", {file->fileName(), pluginName}), context,
                 [file, context, done](const QDBusMessage& loaded) {
                     if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0) {
                         done(false);
                         return;
                     }
                     // Starts every script loaded and not yet running: this one. It runs to its end
                     // before KWin answers; the file goes with the last reference to it.
                     callThen(scriptingCall("start"), context, [file, context, done](const QDBusMessage& started) {
                         const bool ran = started.type() == QDBusMessage::ReplyMessage;
                         callThen(scriptingCall("unloadScript", {pluginName}), context, [file](const QDBusMessage&) {});
                         done(ran);
                     });
                 });
    });
}
