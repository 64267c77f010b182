// `orvane --summarize-files` against a running instance's request channel: the files reach the
// instance made absolute, its answer decides the exit status, and a plain second start ends at once.
#include "linux/LocalServicesChannel.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

// Runs orvane with its runtime folder in `runtime`, serving the channel meanwhile.
ProgramRun runOrvane(const QStringList& arguments, const TemporaryFolder& runtime, const QString& workingFolder)
{
    return runOrvane(arguments, orvaneEnvironment(runtime), workingFolder);
}

class SummarizeFilesCommand : public testing::Test {
protected:
    TemporaryFolder runtime;
    TemporaryFolder work;
    std::unique_ptr<LocalServicesChannel> instance =
        LocalServicesChannel::listen(QString::fromStdString((runtime / "org.orvane.Orvane").string())).channel;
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
    const ProgramRun run = runOrvane({"--summarize-files", "notes.txt", "/srv/other.txt", "file:///srv/third.txt",
                                      "Meeting 10:30.txt"},
                                     runtime, workingFolder());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::vector<std::string>{(work / "notes.txt").string(), "/srv/other.txt",
                                                     "file:///srv/third.txt", (work / "Meeting 10:30.txt").string()}))
        << "only a file: prefix makes a URL";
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

// A self-check runs only for the exact value "1", and then beside the running instance: here,
// without a display, it cannot pass, and must not report success.
TEST_F(SummarizeFilesCommand, OnlyASelfCheckThatRunsSkipsTheSingleInstanceGuard)
{
    const QString noDisplay = "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n";
    const struct {
        const char* variable;
        const char* value;
        int exitCode;
        QString standardError;
    } cases[] = {
        {"OPENTARROW_SMOKE_TEST", "true", 0, ""},
        {"OPENTARROW_UI_SMOKE_TEST", "yes", 0, ""},
        {"OPENTARROW_SMOKE_TEST", "1", 1, noDisplay},
        {"OPENTARROW_UI_SMOKE_TEST", "1", 1, noDisplay},
    };
    for (const auto& row : cases) {
        QProcessEnvironment environment = orvaneEnvironment(runtime);
        environment.insert(row.variable, row.value);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const ProgramRun run = runOrvane({}, environment, workingFolder());
        const std::string name = std::string(row.variable) + "=" + row.value;
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << name;
        EXPECT_EQ(run.exitCode, row.exitCode) << name;
        EXPECT_EQ(run.standardError, row.standardError.toStdString()) << name;
    }
    EXPECT_TRUE(requests.empty());
}

} // namespace
