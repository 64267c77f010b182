// The X clipboard in GNOME's compositor, which bridges copies to XWayland and keeps the text of
// a copy whose X owner went away: its own window owns the clipboard then. It refuses a target
// it does not hold with an answer that ends it when the requestor's window is gone.
#include "linux/BootTimeClock.h"
#include "linux/x11/X11SelectionReader.h"
#include "linux/x11/XcbConnection.h"

#include "RunTask.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/types.h>

using namespace std::chrono_literals;

namespace {

// The compositor: the parent of the XWayland that serves DISPLAY.
std::optional<pid_t> compositorProcess()
{
    const QByteArray display = qgetenv("DISPLAY");
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile command("/proc/" + entry + "/cmdline");
        if (!command.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> arguments = command.readAll().split('\0');
        if (arguments.isEmpty() || !arguments.first().endsWith("Xwayland") || !arguments.contains(display)) {
            continue;
        }
        QFile status("/proc/" + entry + "/status");
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:")) {
                return static_cast<pid_t>(line.mid(5).trimmed().toInt());
            }
        }
    }
    return std::nullopt;
}

// Running, not ended and waiting to be collected.
bool isRunning(pid_t process)
{
    QFile status("/proc/" + QString::number(process) + "/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("State:")) {
            return !line.contains("Z") && !line.contains("X (dead)");
        }
    }
    return false;
}

TEST(X11ClipboardOnMutter, ATargetAskedForWhileMutterIsBusyAndRefusedAfterTheReplyLimitLeavesMutterRunning)
{
    const auto compositor = compositorProcess();
    ASSERT_TRUE(compositor.has_value());
    XcbConnection connection(qgetenv("DISPLAY").toStdString());
    BootTimeClock clock;

    // An X application copies text and ends: Mutter keeps the text and takes the clipboard.
    QProcess application;
    application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    application.start(CLIPBOARD_OWNER_PROGRAM, {"--type", "UTF8_STRING=kept by Mutter", "--type",
                                                "text/plain;charset=utf-8=kept by Mutter", "--exit-after-ms", "300"});
    ASSERT_TRUE(waitUntil([&] { return application.state() == QProcess::NotRunning; }));
    X11SelectionReader reader(connection, clock, connection.atom("CLIPBOARD"),
                              X11SelectionReader::Limits{.reply = 300ms, .read = 300ms});
    const auto keptText = [&] { return runTask(reader.convert(connection.atom("UTF8_STRING"), XCB_CURRENT_TIME)); };
    ASSERT_TRUE(waitUntil([&] { return keptText() == std::optional<std::string>("kept by Mutter"); }, 5000));

    // Mutter held up past the reply limit, then refusing an image it does not hold.
    ASSERT_EQ(kill(*compositor, SIGSTOP), 0);
    const auto refused = runTask(reader.convert(connection.atom("image/png"), XCB_CURRENT_TIME));
    ASSERT_EQ(kill(*compositor, SIGCONT), 0);
    EXPECT_EQ(refused, std::nullopt);

    // Mutter has answered once it asks its own text of the clipboard again.
    EXPECT_EQ(keptText(), std::optional<std::string>("kept by Mutter"));
    EXPECT_TRUE(isRunning(*compositor)) << "Mutter ended";
}

} // namespace
