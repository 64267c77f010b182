#pragma once

// A desktop portal on the test's private session bus, on a connection of its own as the real
// one has: `org.freedesktop.portal.Desktop` with the GlobalShortcuts interface (its version
// property, CreateSession, BindShortcuts, ListShortcuts, ConfigureShortcuts, the Activated and
// ShortcutsChanged signals), the host registry, and the Session objects' Close. It answers
// every request through a Request object's Response signal, on the path a portal makes from
// the caller's unique name and its handle_token, computed here on its own. It records every call; the test decides what the desktop assigns and when the person
// answers its dialog.

#include <QDBusAbstractInterface>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One element of a(sa{sv}), as the fake reads and writes it.
struct FakePortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakePortalShortcut)

inline QDBusArgument& operator<<(QDBusArgument& argument, const FakePortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, FakePortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

class FakeShortcutsPortal final : public QDBusVirtualObject {
public:
    static constexpr auto service = "org.freedesktop.portal.Desktop";
    static constexpr auto portalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

    struct Call {
        QString interface;
        QString member;
        QString path;
        QList<QVariant> arguments;
    };
    struct Bound {
        QString id;
        QString description;
        QString preferredTrigger;
    };

    // What the fake offers: a GlobalShortcuts interface of this version (none: the interface is
    // unknown, as on a desktop whose portal binds no shortcuts), and a host registry or not.
    struct Options {
        std::optional<unsigned> version = 1;
        bool hasRegistry = true;
        // Answer CreateSession's Response before its method reply, as a portal may.
        bool respondBeforeReply = false;
        // Hold BindShortcuts' answer until `answerBind`, as while the person looks at the dialog.
        bool holdsBind = false;
        // Answer BindShortcuts and ListShortcuts with no shortcuts at all, as Debian 12's KDE does.
        bool listsNothing = false;
    };

    explicit FakeShortcutsPortal(Options options)
        : options_(options), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvane-fake-shortcuts"))
    {
        qDBusRegisterMetaType<FakePortalShortcut>();
        qDBusRegisterMetaType<QList<FakePortalShortcut>>();
        bus_.registerVirtualObject(portalPath, this, QDBusConnection::SubPath);
        bus_.registerService(service);
    }

    ~FakeShortcutsPortal() override
    {
        bus_.unregisterService(service);
        bus_.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
    }

    // The keys the desktop assigns to a shortcut id; by default its preferred trigger's words.
    std::map<QString, QString> assigned;
    // Every call, in order.
    std::vector<Call> calls;
    // The shortcuts of the last BindShortcuts, and the Request paths answered.
    std::vector<Bound> bound;
    std::vector<QString> requestPaths;
    QString applicationID;
    QString session;
    QString caller;

    int count(const QString& member) const
    {
        int found = 0;
        for (const Call& call : calls) {
            found += call.member == member ? 1 : 0;
        }
        return found;
    }
    std::vector<QString> members() const
    {
        std::vector<QString> names;
        for (const Call& call : calls) {
            names.push_back(call.member);
        }
        return names;
    }

    // Answers the held BindShortcuts: 0 bound (the person confirmed), 1 cancelled.
    void answerBind(unsigned response)
    {
        if (heldBind_) {
            const auto [path, results] = *heldBind_;
            heldBind_.reset();
            respond(path, response, response == 0 ? results : QVariantMap());
        }
    }
    bool isHoldingBind() const { return heldBind_.has_value(); }

    void activate(const QString& shortcutID, const QString& inSession = {})
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, "Activated");
        signal << QVariant::fromValue(QDBusObjectPath(inSession.isEmpty() ? session : inSession)) << shortcutID
               << QVariant::fromValue(qulonglong(1234)) << QVariantMap();
        bus_.send(signal);
    }

    // The person changed the keys in the desktop's settings.
    void changeTrigger(const QString& shortcutID, const QString& trigger)
    {
        assigned[shortcutID] = trigger;
        options_.listsNothing = false;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, "ShortcutsChanged");
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcutList());
        bus_.send(signal);
    }

    // The words a desktop gives a trigger: "CTRL+ALT+space" reads "Ctrl+Alt+Space".
    static QString words(const QString& trigger)
    {
        QStringList parts = trigger.split('+');
        for (QString& part : parts) {
            part = part.left(1).toUpper() + part.mid(1).toLower();
        }
        return parts.join('+');
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        (void)connection;
        calls.push_back({message.interface(), message.member(), message.path(), message.arguments()});
        caller = message.service();
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == "org.freedesktop.host.portal.Registry" && member == "Register" && options_.hasRegistry) {
            applicationID = message.arguments().value(0).toString();
            bus_.send(message.createReply());
            return true;
        }
        if (interface == "org.freedesktop.DBus.Properties" && member == "Get"
            && message.arguments().value(0).toString() == shortcutsInterface && options_.version) {
            bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*options_.version)))));
            return true;
        }
        if (interface == "org.freedesktop.portal.Session" && member == "Close") {
            if (message.path() == session) {
                session.clear();
            }
            bus_.send(message.createReply());
            return true;
        }
        if (interface != shortcutsInterface || !options_.version) {
            bus_.send(message.createErrorReply(QDBusError::UnknownInterface, "No such interface"));
            return true;
        }
        if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
            const QString path = requestPath(options.value("handle_token").toString());
            session = QString("/org/freedesktop/portal/desktop/session/") + sender() + "/"
                      + options.value("session_handle_token").toString();
            const QVariantMap results{{"session_handle", session}};
            if (options_.respondBeforeReply) {
                respond(path, 0, results);
                bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            } else {
                bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
                respond(path, 0, results);
            }
            return true;
        }
        if (member == "BindShortcuts") {
            const QList<FakePortalShortcut> shortcuts =
                qdbus_cast<QList<FakePortalShortcut>>(message.arguments().value(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(3));
            bound.clear();
            for (const FakePortalShortcut& shortcut : shortcuts) {
                const QString preferred = shortcut.properties.value("preferred_trigger").toString();
                bound.push_back({shortcut.id, shortcut.properties.value("description").toString(), preferred});
                if (!assigned.contains(shortcut.id)) {
                    assigned[shortcut.id] = words(preferred);
                }
            }
            const QString path = requestPath(options.value("handle_token").toString());
            bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            const QVariantMap results{{"shortcuts", QVariant::fromValue(shortcutList())}};
            if (options_.holdsBind) {
                heldBind_ = std::pair{path, results};
            } else {
                respond(path, 0, results);
            }
            return true;
        }
        if (member == "ListShortcuts") {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(1));
            const QString path = requestPath(options.value("handle_token").toString());
            bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            respond(path, 0, {{"shortcuts", QVariant::fromValue(shortcutList())}});
            return true;
        }
        if (member == "ConfigureShortcuts") {
            bus_.send(message.createReply());
            return true;
        }
        bus_.send(message.createErrorReply(QDBusError::UnknownMethod, "No such method"));
        return true;
    }

private:
    // The caller's unique name as a portal puts it in a path.
    QString sender() const
    {
        QString name = caller.mid(1);
        return name.replace('.', '_');
    }
    QString requestPath(const QString& token) const
    {
        return QString("/org/freedesktop/portal/desktop/request/") + sender() + "/" + token;
    }

    QList<FakePortalShortcut> shortcutList() const
    {
        QList<FakePortalShortcut> list;
        if (options_.listsNothing) {
            return list;
        }
        for (const Bound& shortcut : bound) {
            list.push_back(
                {shortcut.id,
                 {{"description", shortcut.description}, {"trigger_description", assigned.at(shortcut.id)}}});
        }
        return list;
    }

    void respond(const QString& path, unsigned response, const QVariantMap& results)
    {
        requestPaths.push_back(path);
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
        signal << QVariant::fromValue(response) << results;
        bus_.send(signal);
    }

    Options options_;
    QDBusConnection bus_;
    std::optional<std::pair<QString, QVariantMap>> heldBind_;
};
