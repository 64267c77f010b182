/*
 * Checks that a process told to end by SIGTERM or SIGINT leaves its event loop normally and has
 * its preferences on disk afterwards. Since the signal must hit a whole process, each parent test
 * starts this executable again with a filter that picks one disabled child test. The child prints
 * a marker line once it is ready to be signalled; the parent waits for that marker, sends the
 * signal, and then judges the exit status, the output and the file. The marker texts, the child
 * tests' names and the environment variable tie the two sides together and must change together.
 */
#include "linux/JsonFileUserDefaults.h"
#include "linux/TerminationSignalHandler.h"

#include "Support/FileOperations.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Carries the preferences file's path to the child, whose command line only selects the test.
constexpr const char* childFileVariable = "ORVANE_TERMINATION_TEST_FILE";

} // namespace

// Runs only as the child of the test below, which starts this executable again.
TEST(TerminationSignalHandlerChild, DISABLED_RunsTheEventLoopUntilSignalled)
{
    const auto file = qEnvironmentVariable(childFileVariable).toStdString();
    // Stops at once when the child test is run by hand without the variable.
    ASSERT_FALSE(file.empty());
    {
        // The inner scope destroys the handler and then the preferences before the closing line is
        // printed, so that line also proves their teardown came to an end.
        JsonFileUserDefaults defaults(file);
        TerminationSignalHandler handler;
        defaults.set("orvane.doubleCopyInterval", UserDefaultsValue{0.5});
        defaults.set("orvane.ai.summaryInstructions", UserDefaultsValue{"Bullet points"});
        std::printf("ready\n");
        // Output to a pipe is buffered in blocks. Without the flush the marker would stay in the
        // child and the parent would wait for it until its timeout.
        std::fflush(stdout);
        QCoreApplication::exec();
    }
    std::printf("left the event loop\n");
    std::fflush(stdout);
}

// Runs only as the child of the test below: its first write is held until the process has been
// told to quit, so the signal comes while the write is under way.
TEST(TerminationSignalHandlerChild, DISABLED_QuitsWhileAWriteIsUnderWay)
{
    const auto file = qEnvironmentVariable(childFileVariable).toStdString();
    ASSERT_FALSE(file.empty());
    std::mutex mutex;
    std::condition_variable quitting;
    bool quitRequested = false;
    // The lambda refers to locals of this test, which outlive the exec() call below.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] {
        const std::lock_guard lock(mutex);
        quitRequested = true;
        quitting.notify_all();
    });
    {
        JsonFileUserDefaults defaults(file, [&](const std::filesystem::path& path, const std::string& document) {
            // The lock is held from before the marker until wait_for releases it, so the quit
            // handler cannot set the flag in between. The predicate covers a quit that came before
            // this write began.
            std::unique_lock lock(mutex);
            std::printf("writing\n");
            std::fflush(stdout);
            // Bounded, so a process that waits for nothing at its end fails instead of hanging.
            quitting.wait_for(lock, std::chrono::seconds(20), [&] { return quitRequested; });
            // The file is written only after the wait, which lets the parent find it missing at
            // the moment it sends the signal.
            JsonFileUserDefaults::saveDocument(path, document);
        });
        TerminationSignalHandler handler;
        defaults.set("orvane.ai.summaryInstructions", UserDefaultsValue{"Bullet points"});
        QCoreApplication::exec();
    }
    std::printf("left the event loop\n");
    std::fflush(stdout);
}

namespace {

// This executable run again as the child test `childTest` with `file` as its preferences file,
// signalled once it has printed `ready`.
struct SignalledChild {
    // The initial values describe a failed run, so returning early because the child did not start
    // fails the parent's first assertion.
    bool ended = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray output;
    bool fileExistedWhenSignalled = false;
};

SignalledChild runChildUntilSignalled(const char* childTest, const std::filesystem::path& file, const QByteArray& ready,
                                      int signal)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childFileVariable, QString::fromStdString(file.string()));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child's error output goes straight to the test log and stays out of the text searched
    // for markers.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Tests whose names begin with DISABLED_ are skipped in a normal run; the second argument lets
    // the filtered one run here.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString("--gtest_filter=TerminationSignalHandlerChild.") + childTest, "--gtest_also_run_disabled_tests"});
    SignalledChild run;
    if (!child.waitForStarted()) {
        return run;
    }
    // Output may come in pieces, so it is collected until the marker is complete. The loop also
    // ends when the child finishes or stays silent for 30 seconds.
    while (!run.output.contains(ready) && child.waitForReadyRead(30000)) {
        run.output += child.readAllStandardOutput();
    }
    if (run.output.contains(ready)) {
        // Looked up before the signal is sent, because afterwards the held write may go ahead.
        run.fileExistedWhenSignalled = std::filesystem::exists(file);
        ::kill(static_cast<pid_t>(child.processId()), signal);
    }
    // Reached without a signal too when the marker never came. A child still running after 30
    // seconds leaves `ended` false.
    run.ended = child.waitForFinished(30000);
    run.output += child.readAllStandardOutput();
    run.exitStatus = child.exitStatus();
    run.exitCode = child.exitCode();
    return run;
}

} // namespace

TEST(TerminationSignalHandler, ATerminationSignalQuitsThroughTheEventLoopAndTheLastChangesAreSaved)
{
    // Each signal gets a fresh folder, so a file saved in the first round cannot satisfy the
    // second.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TemporaryFolder folder;
        const auto file = folder / "defaults.json";
        const SignalledChild run =
            runChildUntilSignalled("DISABLED_RunsTheEventLoopUntilSignalled", file, "ready\n", signal);

        ASSERT_TRUE(run.ended) << run.output.toStdString();
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains("left the event loop")) << run.output.toStdString();
        // The comparison is exact: no spaces, and keys in sorted order, so the summary
        // instructions come first although the interval was set first.
        EXPECT_EQ(readFile(file),
                  R"({"orvane.ai.summaryInstructions":"Bullet points","orvane.doubleCopyInterval":0.5})");
    }
}

TEST(TerminationSignalHandler, AWriteUnderWayWhenTheSignalComesCompletesBeforeTheProcessEnds)
{
    TemporaryFolder folder;
    const auto file = folder / "defaults.json";
    const SignalledChild run =
        runChildUntilSignalled("DISABLED_QuitsWhileAWriteIsUnderWay", file, "writing\n", SIGTERM);

    ASSERT_TRUE(run.ended) << run.output.toStdString();
    // Shows that the signal really came before the write was done; otherwise the file found below
    // would prove nothing about waiting for it.
    EXPECT_FALSE(run.fileExistedWhenSignalled) << "the write was held";
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("left the event loop")) << run.output.toStdString();
    EXPECT_EQ(readFile(file), R"({"orvane.ai.summaryInstructions":"Bullet points"})");
}
