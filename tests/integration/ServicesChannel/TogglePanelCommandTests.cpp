// `orvane --toggle-panel` against a running instance's request channel: it asks for the toggle the
// global shortcut's press makes (the request word "toggle"), prints nothing when the instance
// takes it, and fails as a second start does when the instance is quitting. With no instance
// running it starts as a plain `orvane` does. `--help` lists it.
#include "linux/LocalServicesChannel.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the real program as a child process and judges it by its exit code, its two output streams
// and the requests that arrive. The fixture listens in the same runtime folder the child is given,
// so the child meets the test where it would meet a running instance. The handler records each
// request and replies with whatever `answer` holds at that moment. The tests without the fixture
// leave that folder without a listener.
class TogglePanelCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so no test goes on without a
        // channel.
        ASSERT_TRUE(instance);
        instance->install([this](const std::vector<std::string>& arguments) {
            received.push_back(arguments);
            return answer;
        });
    }

    ProgramRun toggleRun(const QStringList& arguments)
    {
        return runOrvane(arguments, orvaneEnvironment(runtime), QString::fromStdString(runtime.path().string()));
    }

    // Declared before `instance`, whose initializer builds its path from this folder; destruction
    // runs in reverse, so the channel goes first.
    TemporaryFolder runtime;
    std::unique_ptr<LocalServicesChannel> instance =
        LocalServicesChannel::listen(QString::fromStdString((runtime / "org.orvane.Orvane").string())).channel;
    std::vector<std::vector<std::string>> received;
    // Empty accepts the request and the start exits 0; a text refuses it and the start exits 1.
    std::optional<std::string> answer;
};

TEST_F(TogglePanelCommand, AsksTheRunningInstanceForTheShortcutsToggleAndPrintsNothing)
{
    const ProgramRun run = toggleRun({"--toggle-panel"});
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput + run.standardError, "");
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{ServicesRequestChannel::togglePanelRequest}}));

    // The same request is now refused, and the start prints its own sentence for this.
    answer = ServicesRequestChannel::closedMessage;
    const ProgramRun quitting = toggleRun({"--toggle-panel"});
    EXPECT_EQ(quitting.exitCode, 1);
    EXPECT_EQ(quitting.standardError, "Orvane is quitting; start it again once it has ended.\n");
}

TEST_F(TogglePanelCommand, WithFilesToSummarizeItIsRefusedAndNothingIsSent)
{
    const ProgramRun run = toggleRun({"--toggle-panel", "--summarize-files", "/srv/notes.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "Give either --summarize-files or --toggle-panel, not both.\n");
    // The instance is listening here, so an empty list shows the refusal came before any request.
    EXPECT_TRUE(received.empty());
}

TEST(TogglePanelStart, WithNoInstanceRunningItStartsAsAPlainStartDoes)
{
    TemporaryFolder runtime;
    const QString folder = QString::fromStdString(runtime.path().string());
    const ProgramRun plain = runOrvane({}, orvaneEnvironment(runtime), folder);
    const ProgramRun toggle = runOrvane({"--toggle-panel"}, orvaneEnvironment(runtime), folder);
    EXPECT_EQ(toggle.exitCode, plain.exitCode);
    EXPECT_EQ(toggle.standardError, plain.standardError) << "here without a display, so neither can run";
    // Comparing the two runs alone would also pass if both failed with the same wrong message.
    EXPECT_EQ(toggle.standardError, "Orvane needs an X11 or XWayland display, and DISPLAY is not set.\n");
}

TEST(TogglePanelHelp, ListsTheOption)
{
    TemporaryFolder runtime;
    const ProgramRun help =
        runOrvane({"--help"}, orvaneEnvironment(runtime), QString::fromStdString(runtime.path().string()));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.standardOutput.find("--toggle-panel"), std::string::npos) << help.standardOutput;
    // Pins the column spacing and wording too, which the search above leaves open.
    EXPECT_NE(help.standardOutput.find("--toggle-panel     Opens or closes the running Orvane's panel"),
              std::string::npos);
}

} // namespace
