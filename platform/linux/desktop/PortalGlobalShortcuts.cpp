/*
 * Carries global shortcuts between the program and the desktop portal as a chain of asynchronous
 * D-Bus calls, each started from the answer to the one before. start() leads through the bus
 * probe, the subscriptions and the registration to readVersion(); bind() leads through
 * createSession() and bindInSession() to listShortcuts(). The two chains share session_, which
 * ties calls and signals to the current session, and generation_, which an answer must still match
 * to count. bind() belongs after onAvailable, as it outdates a version read still under way.
 * Losing the portal resets this state, and its return runs the first chain again.
 */
#include "linux/desktop/PortalGlobalShortcuts.h"

#include "linux/SessionBusProbe.h"

#include "linux/desktop/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <utility>

// One element of the portal's shortcut lists, a(sa{sv}): an id and its properties.
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcutEntry)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry)
{
    // The order written here, id and then properties inside one structure, is what makes the
    // signature (sa{sv}); the reading operator below has to keep the same order.
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

constexpr auto registryInterface = "org.freedesktop.host.portal.Registry";
constexpr auto sessionInterface = "org.freedesktop.portal.Session";

void registerPortalShortcutTypes()
{
    // A static's initialiser runs once, so further objects skip the registration. Both the entry
    // and the list of entries are registered, since QtDBus looks up the marshalling of a custom
    // type by the exact type it is given.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
        return true;
    }();
    (void)registered;
}

QDBusMessage portalCall(const char* interface, const QString& method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(PortalGlobalShortcuts::service),
                                          QString::fromLatin1(PortalGlobalShortcuts::path),
                                          QString::fromLatin1(interface), method);
}

// The session handle of CreateSession's results: a string, or an object path from portals that
// give it its proper type.
QString sessionHandleOf(const QVariantMap& results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return qvariant_cast<QDBusObjectPath>(handle).path();
    }
    // Without the key this is an empty string, which createSession() takes for a refusal.
    return handle.toString();
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QString applicationID)
    : bus_(std::move(bus)), applicationID_(std::move(applicationID))
{
    // Has to come before the first BindShortcuts call, whose list of entries QtDBus could not
    // marshal otherwise.
    registerPortalShortcutTypes();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    closeSession();
    // Nothing was subscribed before the probe succeeded, so there is nothing to disconnect until
    // then.
    if (started_) {
        bus_.disconnect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                        QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage)));
        bus_.disconnect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                        QStringLiteral("ShortcutsChanged"), this, SLOT(shortcutsChanged(QDBusMessage)));
    }
}

// Runs in two passes the first time: the first pass probes the bus and returns, and the probe's
// answer subscribes and calls start() again, which then goes on to the registration. Later calls
// find started_ set and go straight there.
void PortalGlobalShortcuts::start()
{
    if (!bus_.isConnected()) {
        if (onUnavailable) {
            onUnavailable();
        }
        return;
    }
    if (!started_) {
        // A second call during the probe adds nothing: the probe's answer carries on for both.
        if (probing_) {
            return;
        }
        // A bus that does not answer would hold the main thread in the subscriptions below.
        probing_ = true;
        SessionBusProbe::whenAnswering(bus_, this, [this](bool answers) {
            probing_ = false;
            if (!answers) {
                if (onUnavailable) {
                    onUnavailable();
                }
                return;
            }
            // Set before the nested start() below, which would otherwise probe again without end.
            // It stays set when the portal leaves, so the subscriptions and the service watcher
            // are made once. After a failed probe it is still false, and a later start() probes
            // anew.
            started_ = true;
            bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                         QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage)));
            bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                         QStringLiteral("ShortcutsChanged"), this, SLOT(shortcutsChanged(QDBusMessage)));
            watcher_ = new QDBusServiceWatcher(
                QString::fromLatin1(service), bus_,
                QDBusServiceWatcher::WatchForUnregistration | QDBusServiceWatcher::WatchForRegistration, this);
            connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { portalLeft(); });
            connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { portalReturned(); });
            start();
        });
        return;
    }
    if (applicationID_.isEmpty()) {
        readVersion();
        return;
    }
    // The registration comes before every other portal call of this connection; portals without
    // a registry answer with an error, and go on knowing the program by its systemd unit.
    QDBusMessage call = portalCall(registryInterface, QStringLiteral("Register"));
    call << applicationID_ << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        readVersion();
    });
}

void PortalGlobalShortcuts::readVersion()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(interface) << QStringLiteral("version");
    // Remembered to tell whether a bind() or a loss of the portal came in between; the answer is
    // then dropped and neither callback is called.
    const std::uint64_t generation = generation_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (generation != generation_) {
            return;
        }
        const QDBusPendingReply<QDBusVariant> reply = *done;
        bool isNumber = false;
        // On an error toUInt() is not reached and isNumber stays false, so an error, a value that
        // is no number and a version of 0 all end as unavailable.
        const uint version = reply.isError() ? 0 : reply.value().variant().toUInt(&isNumber);
        if (!isNumber || version == 0) {
            // No portal, or one whose desktop binds no global shortcuts.
            if (onUnavailable) {
                onUnavailable();
            }
            return;
        }
        version_ = version;
        lost_ = false;
        if (onAvailable) {
            onAvailable(version_);
        }
    });
}

void PortalGlobalShortcuts::bind(std::vector<Shortcut> shortcuts)
{
    // The old session is closed while its path is still known. The raised number then drops what
    // is under way: with a CreateSession sent under 3, this bind makes it 4, and the answer
    // returns at the comparison without touching session_.
    closeSession();
    createSession(++generation_, std::move(shortcuts));
}

void PortalGlobalShortcuts::request(QDBusMessage call, const QString& token, Answer answered)
{
    PortalRequest::send(bus_, call, token, this, std::move(answered));
}

void PortalGlobalShortcuts::createSession(std::uint64_t generation, std::vector<Shortcut> shortcuts)
{
    const QString token = PortalRequest::newToken();
    QDBusMessage call = portalCall(interface, QStringLiteral("CreateSession"));
    // The first token names the request and is also given to request(), so that the Response can
    // be found; the second one names the session and has to be a token of its own.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    // The shortcuts move into the callback because they are needed only once the session exists,
    // long after this method has returned.
    request(call, token,
            [this, generation, shortcuts = std::move(shortcuts)](std::uint32_t response, const QVariantMap& results) {
                if (generation != generation_) {
                    return;
                }
                const QString session = sessionHandleOf(results);
                if (response != PortalRequest::success || session.isEmpty()) {
                    if (onBindRefused) {
                        onBindRefused();
                    }
                    return;
                }
                session_ = session;
                bindInSession(generation, shortcuts);
            });
}

void PortalGlobalShortcuts::bindInSession(std::uint64_t generation, std::vector<Shortcut> shortcuts)
{
    QList<PortalShortcutEntry> entries;
    for (const Shortcut& shortcut : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), QString::fromStdString(shortcut.description)}};
        if (!shortcut.preferredTrigger.empty()) {
            properties.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(shortcut.preferredTrigger));
        }
        entries.push_back(PortalShortcutEntry{QString::fromStdString(shortcut.id), properties});
    }
    const QString token = PortalRequest::newToken();
    QDBusMessage call = portalCall(interface, QStringLiteral("BindShortcuts"));
    // Order and types follow the method's signature, o, a(sa{sv}), s and a{sv}. A plain string for
    // the session would be sent as s and not match, hence the object path wrapped in a QVariant.
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(entries) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    request(call, token, [this, generation](std::uint32_t response, const QVariantMap& results) {
        if (generation != generation_) {
            return;
        }
        if (response != PortalRequest::success) {
            // Closed before the callback, so that hasSession() is already false there and the
            // callback may call bind() itself.
            closeSession();
            if (onBindRefused) {
                onBindRefused();
            }
            return;
        }
        if (onBound) {
            onBound(triggersOf(results.value(QStringLiteral("shortcuts"))));
        }
        // If onBound called bind(), session_ is empty by now and this returns without a call.
        listShortcuts(generation);
    });
}

void PortalGlobalShortcuts::listShortcuts(std::uint64_t generation)
{
    if (session_.isEmpty()) {
        return;
    }
    const QString token = PortalRequest::newToken();
    QDBusMessage call = portalCall(interface, QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap{{QStringLiteral("handle_token"), token}};
    request(call, token, [this, generation](std::uint32_t response, const QVariantMap& results) {
        // A list that cannot be read leaves what the binding said.
        if (generation != generation_ || response != PortalRequest::success
            || !results.contains(QStringLiteral("shortcuts"))) {
            return;
        }
        if (onTriggersChanged) {
            onTriggersChanged(triggersOf(results.value(QStringLiteral("shortcuts"))));
        }
    });
}

void PortalGlobalShortcuts::configure()
{
    // Version 0, before an answer or after a loss, is turned away here too.
    if (session_.isEmpty() || version_ < 2) {
        return;
    }
    QDBusMessage call = portalCall(interface, QStringLiteral("ConfigureShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QString() << QVariantMap();
    // The dialog is the desktop's; nothing comes back.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

void PortalGlobalShortcuts::closeSession()
{
    if (session_.isEmpty()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), session_,
                                                       QString::fromLatin1(sessionInterface), QStringLiteral("Close"));
    // Closing a session must not bring up a portal that has gone, as its sessions went with it.
    call.setAutoStartService(false);
    session_.clear();
    bus_.send(call);
}

void PortalGlobalShortcuts::activated(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // The subscription covers the portal's path and not one session, so a late signal of a closed
    // session can still arrive. A first argument that is no object path casts to an empty path,
    // which never equals the session's.
    if (session_.isEmpty() || arguments.size() < 2
        || qvariant_cast<QDBusObjectPath>(arguments.at(0)).path() != session_) {
        return;
    }
    if (onActivated) {
        onActivated(arguments.at(1).toString().toStdString());
    }
}

void PortalGlobalShortcuts::shortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (session_.isEmpty() || arguments.size() < 2
        || qvariant_cast<QDBusObjectPath>(arguments.at(0)).path() != session_) {
        return;
    }
    if (onTriggersChanged) {
        onTriggersChanged(triggersOf(arguments.at(1)));
    }
}

void PortalGlobalShortcuts::portalLeft()
{
    // Its sessions went with it; requests under way will not be answered.
    ++generation_;
    // Read before the fields are cleared below. They are cleared before the callback, so version()
    // gives 0 and hasSession() false inside it.
    const bool hadPortal = version_ != 0 || !session_.isEmpty();
    session_.clear();
    version_ = 0;
    lost_ = true;
    if (hadPortal && onUnavailable) {
        onUnavailable();
    }
}

void PortalGlobalShortcuts::portalReturned()
{
    // The first call of a start brings the portal up on demand: only a return after a loss
    // asks it again.
    if (lost_) {
        // No session is made again here: start() ends in onAvailable, and the owner has to call
        // bind() once more.
        lost_ = false;
        start();
    }
}

PortalGlobalShortcuts::Triggers PortalGlobalShortcuts::triggersOf(const QVariant& shortcuts)
{
    QList<PortalShortcutEntry> entries;
    // A list nested in a variant map arrives as a raw QDBusArgument, which is read by hand after
    // its signature is checked; a list already of the registered type is cast. Anything else, a
    // missing value included, gives an empty map.
    if (shortcuts.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = qvariant_cast<QDBusArgument>(shortcuts);
        if (argument.currentSignature() == QLatin1String("a(sa{sv})")) {
            argument >> entries;
        }
    } else if (shortcuts.canConvert<QList<PortalShortcutEntry>>()) {
        entries = qvariant_cast<QList<PortalShortcutEntry>>(shortcuts);
    }
    Triggers triggers;
    for (const PortalShortcutEntry& entry : entries) {
        // An entry "open" with the description "Ctrl+Space" gives triggers["open"] = "Ctrl+Space";
        // without a description the id is kept with an empty text. Of two entries with one id the
        // later wins.
        triggers[entry.id.toStdString()] =
            entry.properties.value(QStringLiteral("trigger_description")).toString().toStdString();
    }
    return triggers;
}
