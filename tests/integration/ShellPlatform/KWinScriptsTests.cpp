// Scripts run once in KWin, against a fake of its scripting service on the test's private session
// bus (a connection of its own, as KWin's): the script reaches KWin in a file only this user can
// read, and a KWin that does not answer holds at most one file of Orvane's, fails each run at the
// call timeout, and only the newest run hears back.
#include "linux/KWinScripts.h"

#include "WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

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

    std::vector<QString> members;
    // What each loaded script's file held when it was loaded, and its permissions.
    std::vector<QString> scripts;
    std::vector<QFile::Permissions> permissions;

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

QStringList scriptFiles()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .entryList({"orvane-kwin-*.js"}, QDir::Files);
}

TEST(KWinScripts, AScriptReachesKWinInAPrivateFileThatGoesOnceItRan)
{
    FakeKWinScripting kwin(true);
    QObject context;
    std::optional<bool> ran;
    KWinScripts::runOnce("workspace.activeClient = null;", &context, [&](bool result) { ran = result; });
    ASSERT_TRUE(waitUntil([&] { return ran.has_value(); }, 5000));
    EXPECT_TRUE(*ran);
    ASSERT_TRUE(waitUntil([&] { return kwin.members.size() == 4; }, 5000)) << "the script is unloaded once it ran";
    EXPECT_EQ(kwin.members, (std::vector<QString>{"unloadScript", "loadScript", "start", "unloadScript"}));
    ASSERT_EQ(kwin.scripts.size(), 1u);
    EXPECT_EQ(kwin.scripts[0], "workspace.activeClient = null;");
    EXPECT_EQ(kwin.permissions[0] & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(waitUntil([] { return scriptFiles().isEmpty(); }, 5000));
}

TEST(KWinScripts, AKWinThatNeverAnswersHoldsOneFileAndOnlyTheNewestRunFailsAtTheTimeout)
{
    FakeKWinScripting kwin(false);
    QObject context;
    std::vector<std::pair<int, bool>> heard;
    for (int run = 0; run < 20; ++run) {
        KWinScripts::runOnce("// run " + QString::number(run), &context,
                             [&heard, run](bool ran) { heard.emplace_back(run, ran); });
        EXPECT_LE(scriptFiles().size(), 1) << run;
    }
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, KWinScripts::callTimeoutMilliseconds + 5000));
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{19, false}}));
    EXPECT_TRUE(waitUntil([] { return scriptFiles().isEmpty(); }, 5000));
}

} // namespace
