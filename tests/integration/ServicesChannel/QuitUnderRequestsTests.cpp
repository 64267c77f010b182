// SIGTERM while requests flood the running instance: eight clients send `--summarize-files`
// requests as fast as they are answered, each naming a large text file, so a file read is under
// way when the signal comes. Every try ends as a quit does: exit status 0, and nothing on stderr
// from the sanitizers or from Qt's teardown (a report written while the process exits may be cut
// short, so stderr is read as well as the status).
#include "linux/LocalServicesChannel.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int tries = 20;
constexpr int clients = 8;

bool channelAccepts(const QString& folder, QProcess& instance)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && instance.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(folder + "/services");
        if (probe.waitForConnected(100)) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

TEST(QuitUnderRequests, SigtermDuringAFloodOfRequestsEndsCleanlyEveryTime)
{
    XvfbServer display;
    TemporaryFolder files;
    const std::string largeFile = (files / "large.txt").string();
    {
        std::ofstream text(largeFile);
        for (int line = 0; line < 60000; ++line) {
            text << "Line " << line << " of a long text that a file manager sends to be summarized.\n";
        }
    }

    for (int attempt = 0; attempt < tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt + 1));
        TemporaryFolder folder;
        const QString channelFolder = QString::fromStdString((folder / "runtime" / "org.orvane.Orvane").string());
        QProcess instance;
        instance.setProcessEnvironment(instanceEnvironment(folder, display.display()));
        instance.start(ORVANE_PROGRAM, {});
        ASSERT_TRUE(instance.waitForStarted());
        ASSERT_TRUE(channelAccepts(channelFolder, instance)) << instance.readAllStandardError().toStdString();

        std::atomic<bool> stop = false;
        std::atomic<int> accepted = 0;
        std::vector<std::thread> senders;
        for (int client = 0; client < clients; ++client) {
            senders.emplace_back([&] {
                while (!stop) {
                    if (LocalServicesChannel::send({largeFile}, channelFolder).kind
                        == LocalServicesChannel::SendOutcome::Kind::accepted) {
                        ++accepted;
                    }
                }
            });
        }
        const QDeadlineTimer flooding(10000);
        while (accepted < clients && !flooding.hasExpired()) {
            QThread::msleep(5);
        }
        ::kill(static_cast<pid_t>(instance.processId()), SIGTERM);
        const bool ended = instance.waitForFinished(20000);
        stop = true;
        for (std::thread& sender : senders) {
            sender.join();
        }
        if (!ended) {
            instance.kill();
            instance.waitForFinished();
        }
        // The start of a report names the fault; its symbol names run to megabytes.
        const std::string standardError = instance.readAllStandardError().left(4000).toStdString();
        EXPECT_GE(accepted, clients) << "the flood was under way";
        ASSERT_TRUE(ended) << standardError;
        ASSERT_EQ(instance.exitStatus(), QProcess::NormalExit) << standardError;
        ASSERT_EQ(instance.exitCode(), 0) << standardError;
        for (const char* report : {"Sanitizer", "runtime error", "QMutex", "QThread"}) {
            ASSERT_EQ(standardError.find(report), std::string::npos) << standardError;
        }
    }
}

} // namespace
