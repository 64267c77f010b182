#pragma once
// KDE's global shortcut service on the test's private session bus, on a connection of its own as
// the real one has: `org.kde.kglobalaccel` at /kglobalaccel with doRegister, setShortcut (the keys
// of an action: its default, then its present ones, which the person's choice overrides) and
// setInactive, and the component's globalShortcutPressed and the service's
// yourShortcutGotChanged signals. It records every call.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

class FakeKGlobalAccel final : public QDBusVirtualObject {
public:
    static constexpr auto service = "org.kde.kglobalaccel";

    FakeKGlobalAccel() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvane-fake-kglobalaccel"))
    {
        bus_.registerVirtualObject("/", this, QDBusConnection::SubPath);
        bus_.registerService(service);
    }
    ~FakeKGlobalAccel() override
    {
        bus_.unregisterService(service);
        bus_.unregisterObject("/", QDBusConnection::UnregisterTree);
    }

    // Keys the person chose for an action in the desktop's settings, by action id; 0: none left.
    std::map<QString, int> chosen;
    // The present keys of every action, by action id.
    std::map<QString, int> present;
    std::vector<QString> members;
    std::vector<QString> inactive;

    void press(const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/component/org_orvane_Orvane",
                                                         "org.kde.kglobalaccel.Component", "globalShortcutPressed");
        signal << QString("org.orvane.Orvane") << action << qlonglong(1234);
        bus_.send(signal);
    }

    // The person changed an action's keys in the desktop's settings.
    void change(const QString& action, int keys)
    {
        chosen[action] = keys;
        present[action] = keys;
        QDBusMessage signal =
            QDBusMessage::createSignal("/kglobalaccel", "org.kde.KGlobalAccel", "yourShortcutGotChanged");
        signal << QStringList{"org.orvane.Orvane", action, "Orvane", action}
               << QVariant::fromValue(keys == 0 ? QList<int>() : QList<int>{keys});
        bus_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        members.push_back(message.member());
        const QStringList id = message.arguments().value(0).toStringList();
        const QString action = id.value(1);
        if (message.member() == "setShortcut") {
            const QList<int> keys = qdbus_cast<QList<int>>(message.arguments().value(1));
            const uint flags = message.arguments().value(2).toUInt();
            const bool isDefault = (flags & 1) != 0;
            if (!isDefault) {
                const auto found = chosen.find(action);
                present[action] = found != chosen.end() ? found->second : keys.value(0);
            }
            const int inEffect = present.contains(action) ? present[action] : 0;
            bus_.send(message.createReply(QVariant::fromValue(inEffect == 0 ? QList<int>() : QList<int>{inEffect})));
            return true;
        }
        if (message.member() == "setInactive") {
            inactive.push_back(action);
        }
        bus_.send(message.createReply());
        return true;
    }

private:
    QDBusConnection bus_;
};
