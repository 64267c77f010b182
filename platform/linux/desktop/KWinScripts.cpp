#include "linux/desktop/KWinScripts.h"

#include "linux/SessionBusProbe.h"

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

// The run waiting for KWin, if any: its calls' watchers are its children, and hold its file.
QPointer<QObject> waitingRun;

// Sends `message` and hands its reply (an error one past the timeout) to `then`, unless `context`
// went first.
void callThen(const QDBusMessage& message, QObject* context, std::function<void(const QDBusMessage&)> then)
{
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, KWinScripts::callTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         then(finished->reply());
                     });
}

} // namespace

bool KWinScripts::isServiceRunning()
{
    return SessionBusProbe::hasOwner(QDBusConnection::sessionBus(), QString::fromLatin1(kwinService));
}

void KWinScripts::runOnce(const QString& source, QObject* context, std::function<void(bool ran)> done)
{
    // KWin reads the script from a file: one only this user can read, in their runtime folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    delete waitingRun;
    auto file = std::make_shared<QTemporaryFile>(folder + "/orvane-kwin-XXXXXX.js");
    if (!QDBusConnection::sessionBus().isConnected() || !file->open()
        || file->write(source.toUtf8()) != source.toUtf8().size() || !file->flush()) {
        QMetaObject::invokeMethod(
            context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    // Its calls end with it: replaced by a later run, when `context` goes, or once done.
    QObject* run = new QObject(context);
    waitingRun = run;
    const auto finish = [run, done](bool ran) {
        if (waitingRun == run) {
            waitingRun = nullptr;
        }
        run->deleteLater();
        done(ran);
    };
    callThen(scriptingCall("unloadScript", {pluginName}), run, [file, run, finish](const QDBusMessage&) {
        callThen(scriptingCall("loadScript", {file->fileName(), pluginName}), run,
                 [file, run, finish](const QDBusMessage& loaded) {
                     if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0) {
                         finish(false);
                         return;
                     }
                     // Starts every script loaded and not yet running: this one. It runs to its end
                     // before KWin answers; the file goes with the last reference to it.
                     callThen(scriptingCall("start"), run, [file, finish](const QDBusMessage& started) {
                         const bool ran = started.type() == QDBusMessage::ReplyMessage;
                         // Not waited for: the script has run, and its file goes now.
                         QDBusConnection::sessionBus().asyncCall(scriptingCall("unloadScript", {pluginName}),
                                                                 KWinScripts::callTimeoutMilliseconds);
                         finish(ran);
                     });
                 });
    });
}
