// `orvane --summarize-files`, `orvane FILE…` and a plain second start against a running
// instance's request channel: the files reach the instance made absolute, sent or offered, a plain
// start asks it to show its panel, and its answer decides the exit status.
#include "linux/LocalServicesChannel.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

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
    const ProgramRun run =
        runOrvane({"--summarize-files", "notes.txt", "/srv/other.txt", "file:///srv/third.txt", "Meeting 10:30.txt"},
                  runtime, workingFolder());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::vector<std::string>{(work / "notes.txt").string(), "/srv/other.txt",
                                                     "file:///srv/third.txt", (work / "Meeting 10:30.txt").string()}))
        << "only a file: prefix makes a URL";
}

TEST_F(SummarizeFilesCommand, PrintsTheInstancesRefusalAndFails)
{
    answer = ServicesRequestChannel::closedMessage;
    const ProgramRun run = runOrvane({"--summarize-files", "/srv/notes.txt"}, runtime, workingFolder());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, std::string(ServicesRequestChannel::closedMessage) + "\n");
}

// The file-taking desktop entry started from a menu passes the option and no file.
TEST_F(SummarizeFilesCommand, APlainSecondStartAsksTheRunningInstanceToShowItsPanel)
{
    for (const QStringList& arguments : {QStringList{}, QStringList{"--summarize-files"}}) {
        const ProgramRun run = runOrvane(arguments, runtime, workingFolder());
        EXPECT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(run.standardError, "Orvane is already running; its panel is shown.\n");
    }
    EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{{"show"}, {"show"}}));

    answer = ServicesRequestChannel::closedMessage;
    const ProgramRun quitting = runOrvane({}, runtime, workingFolder());
    EXPECT_EQ(quitting.exitCode, 1);
    EXPECT_EQ(quitting.standardError, "Orvane is quitting; start it again once it has ended.\n");
}

// The desktop entries run "orvane FILE…" (Open With, and a double click a file manager
// remembers after one): the files are offered, never sent.
TEST_F(SummarizeFilesCommand, FilesWithoutTheOptionAreOfferedNotSent)
{
    const ProgramRun run = runOrvane({"notes.txt", "/srv/other.txt"}, runtime, workingFolder());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{
                            {ServicesRequestChannel::offerFilesRequest, (work / "notes.txt").string(), "/srv/other.txt"}}));

    const ProgramRun toggling = runOrvane({"--toggle-panel", "notes.txt"}, runtime, workingFolder());
    EXPECT_EQ(toggling.exitCode, 1);
    EXPECT_EQ(toggling.standardError, "Give either --summarize-files or --toggle-panel, not both.\n");
    EXPECT_EQ(requests.size(), 1u) << "a toggle with files reaches nothing";
}

// Files on either side of --summarize-files are all sent. Of more files than the panel takes (as a
// file manager hands over 10,000), one past its limit goes, for the panel to refuse in its words;
// a request larger than the channel carries is not sent, and the start says why.
TEST_F(SummarizeFilesCommand, EveryFileGivenIsHandedOverOrTheStartSaysWhy)
{
    const auto inWork = [&](const char* name) { return (work / name).string(); };
    std::vector<std::string> many;
    QStringList manyArguments;
    for (int index = 0; index < 10'000; ++index) {
        many.push_back("/srv/files/a-document-numbered-" + std::to_string(100'000 + index) + ".txt");
        manyArguments << QString::fromStdString(many.back());
    }
    const std::vector<std::string> firstThirteen(many.begin(), many.begin() + 13);
    std::vector<std::string> offeredThirteen{ServicesRequestChannel::offerFilesRequest};
    offeredThirteen.insert(offeredThirteen.end(), firstThirteen.begin(), firstThirteen.end());
    const struct {
        const char* name;
        QStringList arguments;
        std::vector<std::string> request;
    } rows[] = {
        {"files on both sides", {"a.txt", "--summarize-files", "b.txt"}, {inWork("a.txt"), inWork("b.txt")}},
        {"a file before the option alone", {"notes.txt", "--summarize-files"}, {inWork("notes.txt")}},
        {"10,000 files sent", QStringList{"--summarize-files"} + manyArguments, firstThirteen},
        {"10,000 files offered", manyArguments, offeredThirteen},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        requests.clear();
        const ProgramRun run = runOrvane(row.arguments, runtime, workingFolder());
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(requests, std::vector<std::vector<std::string>>{row.request});
    }

    requests.clear();
    QStringList longNames{"--summarize-files"};
    for (int index = 0; index < 12; ++index) {
        longNames << "/" + QString(6000, QChar('a' + index));
    }
    const ProgramRun tooLarge = runOrvane(longNames, runtime, workingFolder());
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_EQ(tooLarge.standardError,
              "The names of the files given take 72024 bytes, more than the 65536 bytes Orvane takes in one request.\n");
    EXPECT_TRUE(requests.empty());
}

// An earlier version takes a request word it does not know ("offer", "toggle") for a file's name
// and answers that it found no files: the start says an earlier version runs, and what to do.
TEST_F(SummarizeFilesCommand, ARequestAnEarlierVersionDoesNotKnowIsToldApart)
{
    answer = "No files to summarize.";
    const std::string earlier = "The running Orvane is an earlier version, which does not know this request. Quit "
                                "Orvane and start it again to use this.\n";
    for (const QStringList& arguments : {QStringList{"notes.txt"}, QStringList{"--toggle-panel"}}) {
        const ProgramRun run = runOrvane(arguments, runtime, workingFolder());
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.standardError, earlier) << arguments.join(' ').toStdString();
    }
    const ProgramRun sent = runOrvane({"--summarize-files", "/srv/notes.txt"}, runtime, workingFolder());
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_EQ(sent.standardError, "No files to summarize.\n") << "every version knows files sent at once";
}

// The kernel takes connections for a process that has hung: only an answer tells it from a
// running one. A start beside it gives up after 5 s, names the runtime folder and fails.
TEST(SecondStart, BesideAnInstanceThatNeverAnswersItSaysSoAndFails)
{
    for (const bool summarizing : {false, true}) {
        TemporaryFolder runtime;
        const QString folder = QString::fromStdString((runtime / "org.orvane.Orvane").string());
        ASSERT_TRUE(QDir().mkpath(folder));
        // Private, as the instance makes it.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QLocalServer hung;
        ASSERT_TRUE(hung.listen(folder + "/services"));
        std::vector<QLocalSocket*> held;
        QObject::connect(&hung, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* socket = hung.nextPendingConnection()) {
                held.push_back(socket);
            }
        });

        const QStringList arguments = summarizing ? QStringList{"--summarize-files", "/srv/notes.txt"} : QStringList{};
        const ProgramRun run = runOrvane(arguments, orvaneEnvironment(runtime), folder);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << summarizing;
        EXPECT_EQ(run.exitCode, 1) << summarizing;
        EXPECT_EQ(run.standardError,
                  "Orvane is running but not answering (its runtime folder is " + folder.toStdString() + ").\n")
            << summarizing;
        EXPECT_FALSE(held.empty());
    }
}

// A self-check runs only for the exact value "1", and then beside the running instance: here,
// without a display, it cannot pass, and must not report success.
TEST_F(SummarizeFilesCommand, OnlyASelfCheckThatRunsSkipsTheSingleInstanceGuard)
{
    const QString noDisplay = "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n";
    const QString shown = "Orvane is already running; its panel is shown.\n";
    const struct {
        const char* variable;
        const char* value;
        int exitCode;
        QString standardError;
    } cases[] = {
        {"OPENTARROW_SMOKE_TEST", "true", 0, shown},
        {"OPENTARROW_UI_SMOKE_TEST", "yes", 0, shown},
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
    EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{{"show"}, {"show"}})) << "only the plain starts ask";
}

} // namespace
