/*
 * Carries one portal call from sending to its later Response signal. send() creates an object that
 * listens on the predicted path, sends the call, and moves to another path if the reply names one.
 * A signal or an error reply ends in answer(), which hands the result to the callback and
 * schedules the object's deletion.
 */
#include "linux/desktop/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <atomic>
#include <utility>

namespace {

constexpr auto portalRequestService = "org.freedesktop.portal.Desktop";
constexpr auto portalRequestInterface = "org.freedesktop.portal.Request";

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, Answer answered, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), answered_(std::move(answered))
{
}

QString PortalRequest::path(const QString& uniqueName, const QString& token)
{
    // With the unique name ":1.42" and the token "orvane1" the path ends in "1_42/orvane1".
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
}

QString PortalRequest::newToken()
{
    static std::atomic<unsigned> next{0};
    return QStringLiteral("orvane%1").arg(++next);
}

void PortalRequest::send(QDBusConnection bus, const QDBusMessage& call, const QString& token, QObject* parent,
                         Answer answered)
{
    // Nobody else keeps this pointer: the object lives until answer() deletes it or its parent
    // goes.
    auto* request = new PortalRequest(bus, std::move(answered), parent);
    // Listening has to come before the call, or a quick Response could pass unheard.
    request->listen(path(bus.baseService(), token));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *done;
        if (reply.isError()) {
            request->answer(ended, {});
            return;
        }
        // A portal that made its own path answers there.
        const QString returned = reply.value().path();
        if (!returned.isEmpty() && returned != request->listening_) {
            request->listen(returned);
        }
    });
}

void PortalRequest::listen(const QString& path)
{
    // Only one path is listened to at a time, so moving to the returned one drops the predicted
    // one.
    stopListening();
    listening_ = path;
    bus_.connect(QString::fromLatin1(portalRequestService), listening_, QString::fromLatin1(portalRequestInterface),
                 QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
}

void PortalRequest::stopListening()
{
    if (!listening_.isEmpty()) {
        bus_.disconnect(QString::fromLatin1(portalRequestService), listening_,
                        QString::fromLatin1(portalRequestInterface), QStringLiteral("Response"), this,
                        SLOT(response(uint, QVariantMap)));
        listening_.clear();
    }
}

void PortalRequest::response(uint response, const QVariantMap& results)
{
    answer(response, results);
}

void PortalRequest::answer(std::uint32_t response, const QVariantMap& results)
{
    if (!answered_) {
        return;
    }
    stopListening();
    // The callback is moved out and the deletion scheduled before it runs: a second answer finds
    // answered_ empty, and the callback may destroy the parent, and this object with it, since no
    // member is touched afterwards.
    const Answer answered = std::exchange(answered_, nullptr);
    deleteLater();
    answered(response, results);
}
