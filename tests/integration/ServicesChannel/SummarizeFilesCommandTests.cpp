// `orvane --summarize-files` against a running instance's request channel: the files reach the
// instance made absolute, its answer decides the exit status, and a plain second start ends at once.
#include "linux/LocalServicesChannel.h"

#include "TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs orvane with its runtime folder in `runtime`, serving the channel meanwhile.
ProgramRun runOrvane(const QStringList& arguments, const TemporaryFolder& runtime, const QString& workingFolder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    environment.remove("OPENTARROW_SMOKE_TEST");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(ORVANE_PROGRAM, arguments);
    QDeadlineTimer deadline(30000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

class SummarizeFilesCommand : public testing::Test {
protected:
    TemporaryFolder runtime;
    TemporaryFolder work;
    std::unique_ptr<LocalServicesChannel> instance =
        LocalServicesChannel::listen(QString::fromStdString((runtime / "org.orvane.Orvane").string()));
    std::vector<std::vector<std::string>> requests;
    std::optional<std::string> answer;

    void SetUp() override
    {
        ASSERT_TRUE(instance);
        instance->install([this](const std::vector<std::string>& arguments) {
            requests.push_back(arguments);
            return answer;
        });
    }
    QString workingFolder() const { return QString::fromStdString(work.path().string()); }
};

TEST_F(SummarizeFilesCommand, HandsTheFilesMadeAbsoluteToTheRunningInstance)
{
    const ProgramRun run = runOrvane({"--summarize-files", "notes.txt", "/srv/other.txt", "file:///srv/third.txt"}, runtime,
                              workingFolder());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::vector<std::string>{(work / "notes.txt").string(), "/srv/other.txt",
                                                     "file:///srv/third.txt"}));
}

TEST_F(SummarizeFilesCommand, PrintsTheInstancesRefusalAndFails)
{
    answer = "No files to summarize.";
    const ProgramRun run = runOrvane({"--summarize-files"}, runtime, workingFolder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "No files to summarize.\n");
}

TEST_F(SummarizeFilesCommand, APlainSecondStartEndsAtOnce)
{
    const ProgramRun run = runOrvane({}, runtime, workingFolder());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(requests.empty());
}

} // namespace
