// A stand-in for the desktop's StatusNotifierWatcher on a test's private session bus. It says a
// host is registered (so Qt shows its tray icons as StatusNotifierItems), and when an item
// registers it reads the item's menu over the dbusmenu interface and prints it:
//
//   registered <service>
//   item <label>|<shortcut>|<enabled 0/1>|<toggle-state>      (one line per top-level item)
//   separator
//   layout-end
//
// Prints "watching" once it owns its name.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

// Flushes after each line, because stdout is block-buffered on a pipe and a test waiting for a
// line would not see it in time.
void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The shortcut is an array of combinations, each an array of key names. [["Control", "q"]] becomes
// "Control+q", and a second combination would follow after a comma.
QString shortcutText(const QVariant& value)
{
    QStringList combinations;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList keys;
        argument >> keys;
        combinations << keys.join('+');
    }
    argument.endArray();
    return combinations.join(',');
}

// Walks the root node of a dbusmenu layout: an id, a property map and an array of children. The
// reads must follow that order, since QDBusArgument is a forward-only stream.
void printChildren(const QDBusArgument& layout)
{
    layout.beginStructure();
    int id = 0;
    QVariantMap properties;
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        // Each child comes wrapped in a variant and is unpacked as an argument of its own, so
        // leaving its submenu unread does not disturb the position in the outer array.
        QDBusVariant child;
        layout >> child;
        const auto item = child.variant().value<QDBusArgument>();
        item.beginStructure();
        int childID = 0;
        QVariantMap childProperties;
        item >> childID >> childProperties;
        item.endStructure();
        if (childProperties.value("type").toString() == "separator") {
            print("separator");
            continue;
        }
        const QVariant shortcut = childProperties.value("shortcut");
        // dbusmenu leaves out properties that have their default value, so a missing "enabled"
        // counts as 1 and a missing "toggle-state" as -1. An item with only the label "Quit"
        // prints "item Quit||1|-1". The single arg() call fills all four places at once, so a "%1"
        // inside a label stays as it is.
        print(QString("item %1|%2|%3|%4")
                  .arg(childProperties.value("label").toString(),
                       shortcut.isValid() ? shortcutText(shortcut) : QString(),
                       childProperties.value("enabled", true).toBool() ? "1" : "0",
                       QString::number(childProperties.value("toggle-state", -1).toInt())));
    }
    layout.endArray();
    layout.endStructure();
}

// The class info sets the D-Bus interface name under which the slots and properties are exported,
// and QDBusContext lets a slot ask which connection called it.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    // Accepts a service name or an object path. ":1.7" is taken with the default path and stored
    // as ":1.7/StatusNotifierItem"; "/Item" sent by :1.7 is stored as ":1.7/Item", the service
    // being the caller's unique name.
    void RegisterStatusNotifierItem(const QString& serviceOrPath)
    {
        QString service = serviceOrPath;
        QString path = "/StatusNotifierItem";
        if (serviceOrPath.startsWith('/')) {
            service = message().service();
            path = serviceOrPath;
        }
        items_ << service + path;
        print("registered " + service);
        readMenu(service, path);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    // Asks for the item's menu path, then for the layout at that path. Both calls are
    // asynchronous, so the registration call can return first; a blocking call could stall against
    // an item that is itself waiting for that return.
    void readMenu(const QString& service, const QString& itemPath)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(service, itemPath, "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.kde.StatusNotifierItem") << QString("Menu");
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *call;
            // A failure in either call prints one "error" line and no "layout-end", so a reader
            // must accept both as the end.
            if (reply.isError()) {
                print("error " + reply.error().message());
                return;
            }
            const auto menuPath = reply.value().variant().value<QDBusObjectPath>();
            QDBusMessage layout =
                QDBusMessage::createMethodCall(service, menuPath.path(), "com.canonical.dbusmenu", "GetLayout");
            // Parent 0 is the menu's root, depth -1 asks for all levels, and the empty list asks
            // for all properties.
            layout << 0 << -1 << QStringList();
            auto* layoutCall = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(layout), this);
            connect(layoutCall, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusMessage answer = done->reply();
                // GetLayout answers with a revision number and then the layout, hence the two
                // arguments and the index 1 below.
                if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() < 2) {
                    print("error " + answer.errorMessage());
                    return;
                }
                printChildren(answer.arguments().at(1).value<QDBusArgument>());
                print("layout-end");
            });
        });
    }

    QStringList items_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    // The object is registered before the name, so a client that sees the name appear can call it
    // at once. If either step fails, for example because another process owns the name, the
    // program exits with 2 and never prints "watching".
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                | QDBusConnection::ExportAllProperties)
        || !bus.registerService("org.kde.StatusNotifierWatcher")) {
        std::fprintf(stderr, "status-notifier-watcher: cannot own org.kde.StatusNotifierWatcher\n");
        return 2;
    }
    print("watching");
    return application.exec();
}

#include "status-notifier-watcher.moc"
