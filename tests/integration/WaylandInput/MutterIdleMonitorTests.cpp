#include "linux/BootTimeClock.h"
#include "linux/InputActivity.h"
#include "linux/MutterIdleMonitor.h"

#include "WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr auto remoteDesktop = "org.gnome.Mutter.RemoteDesktop";

// A headless Mutter on the test's private session bus, with no X11 and no input devices.
class HeadlessMutter {
public:
    HeadlessMutter()
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("DISPLAY");
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start("mutter", {"--headless", "--virtual-monitor", "1280x800", "--wayland", "--no-x11"});
    }
    ~HeadlessMutter()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
};

QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    auto message = QDBusMessage::createMethodCall(remoteDesktop, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

} // namespace

TEST(MutterIdleMonitor, ReportsActivityAtAKeyOfARemoteDesktopSessionAndIdleASecondLater)
{
    HeadlessMutter mutter;
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(waitUntil([&] { return bus.interface()->isServiceRegistered(remoteDesktop).value(); }, 10000));
    BootTimeClock clock;
    InputActivity activity(clock);
    MutterIdleMonitor monitor(activity, bus);

    const auto created = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession");
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const auto session = created.arguments().value(0).value<QDBusObjectPath>().path();
    const auto sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
    ASSERT_EQ(call(session, sessionInterface, "Start").type(), QDBusMessage::ReplyMessage);
    // Mutter has just started: a second later the session idles.
    ASSERT_TRUE(waitUntil([&] { return activity.secondsSinceLastInput().has_value(); }, 5000));
    EXPECT_FALSE(activity.inputIsRecent());

    // Control+C, by evdev key codes.
    for (const auto& [code, down] : {std::pair{29U, true}, {46U, true}, {46U, false}, {29U, false}}) {
        call(session, sessionInterface, "NotifyKeyboardKeycode", {code, down});
    }
    ASSERT_TRUE(waitUntil([&] { return activity.inputIsRecent(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !activity.inputIsRecent(); }, 5000));
    EXPECT_GE(*activity.secondsSinceLastInput(), 0.9);

    // Idle again: the next key is reported too.
    call(session, sessionInterface, "NotifyKeyboardKeycode", {29U, true});
    call(session, sessionInterface, "NotifyKeyboardKeycode", {29U, false});
    EXPECT_TRUE(waitUntil([&] { return activity.inputIsRecent(); }, 5000));
    call(session, sessionInterface, "Stop");
}
