#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// A stand-in for KWin's scripting service (org.kde.KWin, /Scripting) on the test's private
// session bus, on a connection of its own as KWin's is: it records the calls and the scripts
// loaded, and answers each call, or, when it does not answer, none.
class FakeKWinScripting final : public QDBusVirtualObject {
public:
    explicit FakeKWinScripting(bool answers)
        : answers_(answers), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvane-fake-kwin"))
    {
        bus_.registerVirtualObject("/Scripting", this);
        bus_.registerService("org.kde.KWin");
    }
    ~FakeKWinScripting() override
    {
        bus_.unregisterService("org.kde.KWin");
        bus_.unregisterObject("/Scripting");
        QDBusConnection::disconnectFromBus("orvane-fake-kwin");
    }
    FakeKWinScripting(const FakeKWinScripting&) = delete;
    FakeKWinScripting& operator=(const FakeKWinScripting&) = delete;

    std::vector<QString> members;
    // What each loaded script's file held when it was loaded, and its permissions.
    std::vector<QString> scripts;
    std::vector<QFile::Permissions> permissions;

    // The script files Orvane holds for KWin now, in the runtime folder.
    static QStringList scriptFiles()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
            .entryList({"orvane-kwin-*.js"}, QDir::Files);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        members.push_back(message.member());
        if (message.member() == "loadScript") {
            QFile file(message.arguments().value(0).toString());
            permissions.push_back(file.permissions());
            scripts.push_back(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
        }
        if (!answers_) {
            message.setDelayedReply(true);
            return true;
        }
        bus_.send(message.member() == "loadScript" ? message.createReply(QVariant(7)) : message.createReply());
        return true;
    }

private:
    bool answers_;
    QDBusConnection bus_;
};
