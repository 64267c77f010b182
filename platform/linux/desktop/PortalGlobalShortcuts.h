#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;
class QVariant;

// The desktop's own global shortcuts, through the XDG desktop portal's GlobalShortcuts interface
// (`org.freedesktop.portal.Desktop` at `/org/freedesktop/portal/desktop`), on the D-Bus
// connection it is given (a connection of its own, so that its first portal call is the host
// registration below). Every call is asynchronous; answers come back through the callbacks, on
// the main thread, and nothing waits for the person in the desktop's dialog.
//
// `start()` first registers the program's application id with the portal's host registry
// (`org.freedesktop.host.portal.Registry.Register`, xdg-desktop-portal 1.20 and later; older
// portals have no registry, identify an unsandboxed program by the systemd unit it runs in, and
// the error is ignored), then reads the interface's `version`. `bind()` creates a session
// (`CreateSession` with `handle_token` and `session_handle_token`, closing an earlier one: a
// session binds once) and binds the shortcuts in it (`BindShortcuts`); the desktop may ask the
// person, who may change or leave out keys. Then `ListShortcuts` reads what it assigned.
// Every request's `Response` is subscribed to before the call, on the path computed from the
// connection's unique name and the token, and on the path the portal returns if it differs.
// `Activated` and `ShortcutsChanged` of the current session are passed on. When the portal
// leaves the bus the session is gone: `onUnavailable` is told, and when it comes back it is
// asked again as by `start()`. Main thread only.
class PortalGlobalShortcuts final : public QObject {
    Q_OBJECT

public:
    static constexpr auto service = "org.freedesktop.portal.Desktop";
    static constexpr auto path = "/org/freedesktop/portal/desktop";
    static constexpr auto interface = "org.freedesktop.portal.GlobalShortcuts";

    // One shortcut to bind: the portal's id for it (the same at every start, so that the
    // desktop keeps what the person chose), what it does, and the keys suggested in the
    // form of the desktop's shortcut triggers ("CTRL+ALT+space"; empty: none suggested).
    struct Shortcut {
        std::string id;
        std::string description;
        std::string preferredTrigger;
    };
    // The keys the desktop assigned, by shortcut id, in its words (`trigger_description`);
    // empty where it assigned none.
    using Triggers = std::map<std::string, std::string>;

    // `applicationID` empty: no host registration.
    PortalGlobalShortcuts(QDBusConnection bus, QString applicationID);
    ~PortalGlobalShortcuts() override;

    // Asks whether the portal binds global shortcuts: `onAvailable` with the interface's version,
    // or `onUnavailable`.
    void start();
    // Binds the shortcuts in a new session: `onBound` with the ids the desktop bound and their
    // keys (then `onTriggersChanged` with the list it gives), or `onBindRefused` when the person
    // cancelled, the desktop refused or an answer was an error. A later call supersedes an
    // earlier one still under way.
    void bind(std::vector<Shortcut> shortcuts);
    // Asks the desktop to show its dialog for the session's shortcuts (interface version 2).
    void configure();

    // 0 until the portal answered.
    std::uint32_t version() const { return version_; }
    bool hasSession() const { return !session_.isEmpty(); }

    std::function<void(std::uint32_t version)> onAvailable;
    std::function<void()> onUnavailable;
    std::function<void(const Triggers& bound)> onBound;
    std::function<void()> onBindRefused;
    std::function<void(const Triggers& triggers)> onTriggersChanged;
    std::function<void(const std::string& shortcutID)> onActivated;

private slots:
    void activated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);

private:
    using Answer = std::function<void(std::uint32_t response, const QVariantMap& results)>;

    // Sends a call whose answer comes as a Request's Response; an error reply answers 2.
    void request(QDBusMessage call, const QString& token, Answer answered);
    void readVersion();
    void createSession(std::uint64_t generation, std::vector<Shortcut> shortcuts);
    void bindInSession(std::uint64_t generation, std::vector<Shortcut> shortcuts);
    void listShortcuts(std::uint64_t generation);
    void closeSession();
    void portalLeft();
    void portalReturned();
    static Triggers triggersOf(const QVariant& shortcuts);

    QDBusConnection bus_;
    QString applicationID_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::uint32_t version_ = 0;
    // The session's object path; empty without one.
    QString session_;
    // Bumped by every bind and every loss of the portal: answers of older ones are dropped.
    std::uint64_t generation_ = 0;
    bool started_ = false;
    // Asking whether the bus answers at all, before the first subscription.
    bool probing_ = false;
    bool lost_ = false;
};
