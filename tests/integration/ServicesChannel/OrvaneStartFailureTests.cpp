// A start that cannot run says why in one line and fails: without an X display to draw on; with a
// request channel it cannot open, a start with files (which are handed nowhere), while a plain
// start runs without the channel.
#include "linux/LocalServicesChannel.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The desktop's notification service on the test's private session bus: it keeps what it is
// asked to show.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString application;
        QString summary;
        QString body;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString& application, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        shown.push_back({application, summary, body});
        return uint(shown.size());
    }
};

TEST(OrvaneStartFailure, WithoutAnXDisplayItSaysSoAndFails)
{
    NotificationService notifications;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

    const struct {
        // Qt's X platform, one that needs no display (the panel still does), Qt's Wayland one, or
        // null: unset, as a Wayland session starts programs (where Qt would take Wayland)
        const char* platform;
        const char* display; // null: unset, as in a session of Wayland alone
        const char* standardError;
    } cases[] = {
        {"xcb", nullptr, "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n"},
        {"offscreen", nullptr, "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n"},
        {"offscreen", ":4711", "Orvane needs an X11 or XWayland display, and cannot connect to DISPLAY :4711.\n"},
        {"wayland", nullptr, "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n"},
        {nullptr, nullptr, "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n"},
        {nullptr, ":4711", "Orvane needs an X11 or XWayland display, and cannot connect to DISPLAY :4711.\n"},
    };
    for (const auto& row : cases) {
        TemporaryFolder runtime;
        QProcessEnvironment environment = orvaneEnvironment(runtime);
        if (row.platform) {
            environment.insert("QT_QPA_PLATFORM", row.platform);
        } else {
            environment.remove("QT_QPA_PLATFORM");
        }
        environment.insert("XDG_SESSION_TYPE", "wayland");
        environment.insert("WAYLAND_DISPLAY", "wayland-0");
        if (row.display) {
            environment.insert("DISPLAY", row.display);
        }
        const ProgramRun run = runOrvane({}, environment, QString::fromStdString(runtime.path().string()));
        const std::string platform = row.platform ? row.platform : "(unset)";
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << platform << " " << run.standardError;
        EXPECT_EQ(run.exitCode, 1) << platform;
        EXPECT_EQ(run.standardError, row.standardError) << platform;
        // Started from a menu, the person hears it from the desktop too, once. (On a busy machine
        // the call may be served only after the start gave up waiting for the answer.)
        ASSERT_TRUE(waitUntil([&] { return !notifications.shown.empty(); }, 5000)) << platform;
        ASSERT_EQ(notifications.shown.size(), 1U) << platform;
        EXPECT_EQ(notifications.shown.front().application, "Orvane");
        EXPECT_EQ(notifications.shown.front().summary, "Orvane cannot start");
        EXPECT_EQ(notifications.shown.front().body.toStdString() + "\n", row.standardError);
        notifications.shown.clear();
    }
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
}

// The runtime folder is a symbolic link to a folder where another channel listens: the start
// neither takes it for a running instance nor hands it any file.
TEST(OrvaneStartFailure, ARequestChannelItCannotOpenIsNamedAndNothingIsSent)
{
    for (const bool summarizing : {false, true}) {
        TemporaryFolder runtime;
        TemporaryFolder elsewhere;
        std::unique_ptr<LocalServicesChannel> other =
            LocalServicesChannel::listen(QString::fromStdString((elsewhere / "org.orvane.Orvane").string())).channel;
        ASSERT_TRUE(other);
        int requests = 0;
        other->install([&](const std::vector<std::string>&) -> std::optional<std::string> {
            ++requests;
            return std::nullopt;
        });
        const std::filesystem::path link = runtime / "org.orvane.Orvane";
        std::filesystem::create_directory_symlink(elsewhere / "org.orvane.Orvane", link);

        const QStringList arguments = summarizing ? QStringList{"--summarize-files", "/srv/notes.txt"} : QStringList{};
        const ProgramRun run =
            runOrvane(arguments, orvaneEnvironment(runtime), QString::fromStdString(runtime.path().string()));
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << summarizing;
        EXPECT_EQ(run.exitCode, 1) << summarizing;
        // A plain start goes on without the channel, as far as the display it lacks here.
        const std::string unusable =
            "Orvane cannot open its request channel: " + link.string() + " is a symbolic link.";
        EXPECT_EQ(run.standardError, summarizing
                                         ? unusable + " The files cannot be handed to Orvane.\n"
                                         : unusable
                                               + " Orvane runs without it: later starts cannot hand it files.\n"
                                                 "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n")
            << summarizing;
        EXPECT_EQ(requests, 0) << summarizing;
    }
}

} // namespace

#include "OrvaneStartFailureTests.moc"
