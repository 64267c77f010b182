#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

// One call to the XDG desktop portal whose outcome comes later, as the `Response` signal of an
// `org.freedesktop.portal.Request` object: the response (0 success, 1 cancelled by the person,
// 2 ended otherwise) and the results. The signal is subscribed to before the call is sent, on
// the path the portal makes from the caller's unique name and the call's `handle_token`, and
// again on the path the call returns if that differs (portals before 0.9 made their own). An
// error reply answers 2 with no results. It answers once, then goes; destroyed with its parent
// before that, it answers nothing. Main thread only.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint32_t success = 0;
    static constexpr std::uint32_t cancelled = 1;
    static constexpr std::uint32_t ended = 2;

    using Answer = std::function<void(std::uint32_t response, const QVariantMap& results)>;

    // `call` must carry `token` as its options' `handle_token`.
    static void send(QDBusConnection bus, const QDBusMessage& call, const QString& token, QObject* parent,
                     Answer answered);
    // /org/freedesktop/portal/desktop/request/SENDER/TOKEN: SENDER is the unique name without
    // its leading ':' and with every '.' made '_'.
    static QString path(const QString& uniqueName, const QString& token);
    // A token no other request of this process has used.
    static QString newToken();

private slots:
    void response(uint response, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, Answer answered, QObject* parent);
    void listen(const QString& path);
    void stopListening();
    void answer(std::uint32_t response, const QVariantMap& results);

    QDBusConnection bus_;
    Answer answered_;
    QString listening_;
};
