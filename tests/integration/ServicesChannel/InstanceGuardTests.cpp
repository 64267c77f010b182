// One Orvane per person and display on a private X server, whatever becomes of the request
// channel's folder: the guard itself (taken once, asked by a later start, letting go with its
// holder), and `orvane` processes beside an instance that could not open its channel.
#include "linux/x11/X11InstanceGuard.h"
#include "linux/x11/XcbReply.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Whether any client holds this user's guard on `display`.
bool guardIsHeld(const std::string& display)
{
    XcbConnection connection(display);
    const xcb_atom_t selection = connection.atom(X11InstanceGuard::selectionName());
    const auto reply = ownedXcbReply(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), selection), nullptr));
    return reply && reply->owner != XCB_NONE;
}

TEST(InstanceGuard, OneHoldsItLaterStartsAskItToShowOrToggleAndItGoesWithItsHolder)
{
    XvfbServer display;
    std::unique_ptr<X11InstanceGuard> holder = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->isHeld());
    std::vector<std::string> asked;
    holder->onRequest([&](const std::string& request) { asked.push_back(request); });

    std::unique_ptr<X11InstanceGuard> later = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->isHeld());
    EXPECT_TRUE(later->ask("toggle"));
    EXPECT_TRUE(later->ask("show"));
    EXPECT_FALSE(later->ask("/srv/notes.txt")) << "files never go through the guard";
    EXPECT_FALSE(holder->ask("show")) << "the holder asks nobody";
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }, 5000));
    EXPECT_EQ(asked, (std::vector<std::string>{"toggle", "show"}));

    holder.reset();
    EXPECT_FALSE(later->ask("show")) << "no instance holds it any more";
    std::unique_ptr<X11InstanceGuard> next = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isHeld());
    EXPECT_EQ(X11InstanceGuard::take(":4711"), nullptr) << "no display, no guard";
}

// A home whose channel folder cannot be trusted (no runtime folder, so the channel lives in the
// cache folder), with setup done.
struct RefusedFolder {
    const char* name;
    void (*prepare)(const std::filesystem::path& channelFolder, const std::filesystem::path& elsewhere);
};

QProcessEnvironment refusedEnvironment(const TemporaryFolder& folder, const std::filesystem::path& cache,
                                       const std::string& display)
{
    QProcessEnvironment environment = instanceEnvironment(folder, display);
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
    environment.remove("XDG_RUNTIME_DIR");
    return environment;
}

const RefusedFolder refusedFolders[] = {
    {"a symbolic link",
     [](const std::filesystem::path& channel, const std::filesystem::path& elsewhere) {
         std::filesystem::create_directories(elsewhere);
         std::filesystem::create_directory_symlink(elsewhere, channel);
     }},
    {"open to others",
     [](const std::filesystem::path& channel, const std::filesystem::path&) {
         std::filesystem::create_directories(channel);
         std::filesystem::permissions(channel, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                                   | std::filesystem::perms::group_exec
                                                   | std::filesystem::perms::others_read
                                                   | std::filesystem::perms::others_exec);
     }},
    {"a file", [](const std::filesystem::path& channel, const std::filesystem::path&) { std::ofstream(channel) << "x"; }},
};

// The instance runs without its channel; a second start finds it through the guard and shows its
// panel, a start with files says they cannot be handed over, and neither runs beside it.
TEST(InstanceGuard, ASecondStartBesideAnInstanceWithoutItsChannelReachesItAndDoesNotRun)
{
    XvfbServer display;
    for (const RefusedFolder& refused : refusedFolders) {
        SCOPED_TRACE(refused.name);
        TemporaryFolder folder;
        const std::filesystem::path cache = folder / "cache";
        std::filesystem::create_directories(cache);
        refused.prepare(cache / "org.orvane.Orvane", folder / "elsewhere");
        const QProcessEnvironment environment = refusedEnvironment(folder, cache, display.display());
        QProcess instance;
        instance.setProcessEnvironment(environment);
        instance.start(ORVANE_PROGRAM, {});
        ASSERT_TRUE(instance.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return guardIsHeld(display.display()); }, 30000));

        const ProgramRun second = runOrvane({}, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(second.exitCode, 0) << second.standardError;
        EXPECT_NE(second.standardError.find("Orvane is already running; its panel is shown.\n"), std::string::npos)
            << second.standardError;
        const ProgramRun toggle = runOrvane({"--toggle-panel"}, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(toggle.exitCode, 0) << toggle.standardError;
        const ProgramRun files =
            runOrvane({"--summarize-files", "/srv/notes.txt"}, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(files.exitCode, 1);
        EXPECT_NE(files.standardError.find("The files cannot be handed to the running Orvane.\n"), std::string::npos)
            << files.standardError;
        EXPECT_EQ(instance.state(), QProcess::Running) << instance.readAllStandardError().toStdString();

        instance.terminate();
        ASSERT_TRUE(instance.waitForFinished(20000));
        ASSERT_TRUE(waitUntil([&] { return !guardIsHeld(display.display()); }, 5000));
    }
}

// Two starts at one moment: one runs, the other says the first runs and ends.
TEST(InstanceGuard, OfTwoStartsAtOneMomentOneRuns)
{
    XvfbServer display;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        TemporaryFolder folder;
        const std::filesystem::path cache = folder / "cache";
        std::filesystem::create_directories(cache);
        refusedFolders[0].prepare(cache / "org.orvane.Orvane", folder / "elsewhere");
        const QProcessEnvironment environment = refusedEnvironment(folder, cache, display.display());
        QProcess first;
        QProcess second;
        for (QProcess* start : {&first, &second}) {
            start->setProcessEnvironment(environment);
            start->start(ORVANE_PROGRAM, {});
        }
        ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return first.state() != QProcess::Running || second.state() != QProcess::Running; },
                              30000));
        QProcess& ended = first.state() == QProcess::Running ? second : first;
        QProcess& running = first.state() == QProcess::Running ? first : second;
        ended.waitForFinished();
        EXPECT_EQ(ended.exitCode(), 0);
        EXPECT_NE(ended.readAllStandardError().toStdString().find("Orvane is already running"), std::string::npos);
        EXPECT_EQ(running.state(), QProcess::Running);
        running.terminate();
        ASSERT_TRUE(running.waitForFinished(20000));
    }
}

} // namespace
