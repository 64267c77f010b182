// One Orvane per person and display on a private X server, whatever becomes of the request
// channel's folder: the guard itself (taken once, asked by a later start, letting go with its
// holder), and `orvane` processes beside an instance that could not open its channel.
#include "linux/x11/X11InstanceGuard.h"
#include "linux/x11/XcbReply.h"

#include "OrvaneProcess.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Whether any client holds this user's guard on `display`.
bool guardIsHeld(const std::string& display)
{
    // Opens a connection of its own for each question, so the answer comes from the server and
    // does not depend on any guard object in the test.
    XcbConnection connection(display);
    const xcb_atom_t selection = connection.atom(X11InstanceGuard::selectionName());
    const auto reply = ownedXcbReply(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), selection), nullptr));
    // No reply, as after an error or a lost connection, counts as not held. An owner of any kind
    // counts as held, not just an Orvane.
    return reply && reply->owner != XCB_NONE;
}

// Holder and later start live in one process here, each with its own guard object, which is enough
// to follow the whole life of the guard without starting the program.
TEST(InstanceGuard, OneHoldsItLaterStartsAskItToShowOrToggleAndItGoesWithItsHolder)
{
    XvfbServer display;
    std::unique_ptr<X11InstanceGuard> holder = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->isHeld());
    std::vector<std::string> asked;
    holder->onRequest([&](const std::string& request) { asked.push_back(request); });

    // take() returns an object even when the place is already taken; isHeld() tells the two
    // outcomes apart. Null is kept for a display that cannot be opened, as the last check shows.
    std::unique_ptr<X11InstanceGuard> later = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->isHeld());
    EXPECT_TRUE(later->ask("toggle"));
    EXPECT_TRUE(later->ask("show"));
    EXPECT_FALSE(later->ask("/srv/notes.txt")) << "files never go through the guard";
    EXPECT_FALSE(holder->ask("show")) << "the holder asks nobody";
    // A true result from ask() means that the request was sent, not that it was handled, so the
    // callback has to be waited for. Two entries are expected from four calls: the file path and
    // the holder's own request are refused before they are sent.
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }, 5000));
    EXPECT_EQ(asked, (std::vector<std::string>{"toggle", "show"}));

    // Dropping the holder frees the place but does not promote the later guard, which still holds
    // nothing. A new take() is needed, and it succeeds while the later object still exists.
    holder.reset();
    EXPECT_FALSE(later->ask("show")) << "no instance holds it any more";
    std::unique_ptr<X11InstanceGuard> next = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isHeld());
    EXPECT_EQ(X11InstanceGuard::take(":4711"), nullptr) << "no display, no guard";
}

// Another client (any on the display may) owning the selection, as this process.
struct Squatter {
    // Must stay declared before the window: members are initialised in this order, and the
    // window's id is generated from the connection.
    XcbConnection connection;
    xcb_window_t window = xcb_generate_id(connection.get());

    explicit Squatter(const std::string& display) : connection(display)
    {
        // An X selection belongs to a window, so one is needed to own it. This one is a single
        // input-only pixel that is not mapped, so nothing appears on the display.
        xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, window, connection.rootWindow(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    // The selection goes with the window, before the next start looks.
    ~Squatter()
    {
        xcb_destroy_window(connection.get(), window);
        connection.sync();
    }
    void takeTheSelection()
    {
        // With the current time the server uses its own clock, so the request is not turned down
        // as older than the last change of owner.
        xcb_set_selection_owner(connection.get(), window, connection.atom(X11InstanceGuard::selectionName()),
                                XCB_CURRENT_TIME);
        // xcb queues requests on the client's side; the sync is there so that the take has reached
        // the server before the test looks at its effect.
        connection.sync();
    }
    // Stricter than guardIsHeld(): the owner must be this very window, so the answer turns false
    // as soon as a guard has taken the selection back.
    bool ownsIt()
    {
        const auto reply = ownedXcbReply(xcb_get_selection_owner_reply(
            connection.get(),
            xcb_get_selection_owner(connection.get(), connection.atom(X11InstanceGuard::selectionName())), nullptr));
        return reply && reply->owner == window;
    }
};

// Only a holder that is Orvane answers; X names the process of whatever holds the selection; a
// client that takes it from the holder is named and has it taken back, up to a limit.
TEST(InstanceGuard, OnlyAnOrvaneHolderAnswersAndAClientThatTakesItsPlaceIsNamedAndLosesIt)
{
    XvfbServer display;
    {
        // Lives in a block of its own so that its destructor frees the selection before the real
        // holder below calls take(), which would otherwise find the place occupied.
        Squatter squatter(display.display());
        squatter.takeTheSelection();
        std::unique_ptr<X11InstanceGuard> later = X11InstanceGuard::take(display.display());
        ASSERT_TRUE(later);
        EXPECT_FALSE(later->isHeld());
        EXPECT_TRUE(later->ask("show")) << "the message reaches the window";
        // Sending and being answered are separate results. Nothing in this client replies, so the
        // call is expected to use up its 500 milliseconds and return false.
        EXPECT_FALSE(later->answered(QDeadlineTimer(500))) << "but nothing answers it";
        // The squatter's connection was opened by this test, so the process that X names is the
        // test itself.
        EXPECT_EQ(later->holderProcess(), ::getpid());
        EXPECT_EQ(later->holderChannelFolder(), std::nullopt);
    }

    std::unique_ptr<X11InstanceGuard> holder = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(holder && holder->isHeld());
    // Done before the later guard is created, which then reads the folder from the holder; the
    // squatter above published none, so nullopt came back.
    holder->publishChannelFolder("/run/user/1000/org.orvane.Orvane");
    std::unique_ptr<X11InstanceGuard> later = X11InstanceGuard::take(display.display());
    ASSERT_TRUE(later);
    for (const char* request : {X11InstanceGuard::confirmRequest, "toggle"}) {
        EXPECT_TRUE(later->ask(request)) << request;
        // The holder that has to reply lives in this same thread. A deadline of 0 makes answered()
        // a quick poll and leaves the time between polls to waitUntil, where a long block inside
        // answered() could keep the reply from being made.
        EXPECT_TRUE(waitUntil([&] { return later->answered(QDeadlineTimer(0)); }, 5000)) << request;
    }
    EXPECT_EQ(later->holderChannelFolder(), "/run/user/1000/org.orvane.Orvane");

    std::vector<std::pair<std::optional<pid_t>, bool>> losses;
    holder->onLost([&](std::optional<pid_t> taker, bool tookBack) { losses.emplace_back(taker, tookBack); });
    Squatter squatter(display.display());
    // Goes one round past the limit. With a limit of 3 there would be four rounds: in rounds 1 to
    // 3 the holder takes the selection back and the squatter loses it, and in round 4 the loss is
    // still reported but the squatter keeps it.
    for (int taking = 1; taking <= X11InstanceGuard::takeBackLimit + 1; ++taking) {
        squatter.takeTheSelection();
        // Each taking must be reported before the next one, so that one report matches one round
        // and two quick takings cannot run together.
        ASSERT_TRUE(waitUntil([&] { return int(losses.size()) == taking; }, 5000)) << taking;
        EXPECT_EQ(losses.back().first, ::getpid());
        const bool tookBack = taking <= X11InstanceGuard::takeBackLimit;
        EXPECT_EQ(losses.back().second, tookBack) << taking;
        EXPECT_EQ(squatter.ownsIt(), !tookBack) << taking;
    }
}

// Any X client on the display can own the selection before Orvane starts: a start beside one that
// answers neither the channel nor the guard names it and fails, whatever it was asked.
TEST(InstanceGuard, AStartBesideAClientHoldingItsPlaceThatDoesNotAnswerNamesItAndFails)
{
    XvfbServer display;
    // One squatter stands through all three starts, so the check at the end shows that none of
    // them pushed it out.
    Squatter squatter(display.display());
    squatter.takeTheSelection();
    TemporaryFolder folder;
    const QProcessEnvironment environment = instanceEnvironment(folder, display.display());
    // A plain start, a panel request and a request with files take different ways through the
    // program, yet all must end with the same message and exit code.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--toggle-panel"}, QStringList{"--summarize-files", "/srv/notes.txt"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runOrvane(arguments, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(run.exitCode, 1);
        // The message is matched in two parts, up to the opening bracket after the process number
        // and then its ending, because the text between them describes the test's own process and
        // is left unchecked.
        EXPECT_NE(run.standardError.find("Orvane cannot start: its place on display " + display.display()
                                         + " (the X selection " + X11InstanceGuard::selectionName()
                                         + ") is held by process " + std::to_string(::getpid()) + " ("),
                  std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find("which does not answer as Orvane."), std::string::npos) << run.standardError;
    }
    EXPECT_TRUE(squatter.ownsIt());
}

// A second start whose runtime folder differs reaches the running instance through the guard: its
// panel is shown, and files it cannot hand over are refused with the true reason.
TEST(InstanceGuard, ASecondStartWithAnotherRuntimeFolderIsShownThePanelAndToldWhyFilesCannotGo)
{
    XvfbServer display;
    TemporaryFolder folder;
    const QProcessEnvironment environment = instanceEnvironment(folder, display.display());
    QProcess instance;
    instance.setProcessEnvironment(environment);
    instance.start(ORVANE_PROGRAM, {});
    ASSERT_TRUE(instance.waitForStarted());
    // The second start is meaningful once the first holds the guard; started earlier, it could
    // take the place itself. The long limit allows for a slow program start.
    ASSERT_TRUE(waitUntil([&] { return guardIsHeld(display.display()); }, 30000));

    TemporaryFolder other;
    // A runtime folder is expected to be open to its owner alone. Setting this keeps the different
    // path as the one thing that sets the second start apart.
    std::filesystem::permissions(other.path(), std::filesystem::perms::owner_all);
    QProcessEnvironment elsewhere = environment;
    elsewhere.insert("XDG_RUNTIME_DIR", QString::fromStdString(other.path().string()));
    const QString working = QString::fromStdString(folder.path().string());
    const ProgramRun files = runOrvane({"--summarize-files", "/srv/notes.txt"}, elsewhere, working);
    EXPECT_EQ(files.exitCode, 1);
    // Compared as a whole and not searched for, so any further line on standard error fails the
    // test. The first folder named is the running instance's, the second the one this start was
    // given.
    EXPECT_EQ(files.standardError, "The running Orvane takes requests in " + (folder / "runtime").string()
                                       + "/org.orvane.Orvane, and this start looks in " + other.path().string()
                                       + "/org.orvane.Orvane: they were started with different runtime folders "
                                         "(XDG_RUNTIME_DIR). The files cannot be handed to the running Orvane.\n");
    const ProgramRun shown = runOrvane({}, elsewhere, working);
    // A start that finds the panel shown for it counts as a success with 0, while files that could
    // not be handed over above ended with 1.
    EXPECT_EQ(shown.exitCode, 0) << shown.standardError;
    EXPECT_EQ(shown.standardError, "Orvane is already running; its panel is shown.\n");
    EXPECT_EQ(instance.state(), QProcess::Running) << instance.readAllStandardError().toStdString();

    instance.terminate();
    // Waited for so that the program is gone before the temporary folders and the display, which
    // were created before it, are destroyed.
    ASSERT_TRUE(instance.waitForFinished(20000));
}

// A home whose channel folder cannot be trusted (no runtime folder, so the channel lives in the
// cache folder), with setup done.
struct RefusedFolder {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and get both paths
    // as arguments. The second path is used by the symbolic link case and ignored by the others.
    void (*prepare)(const std::filesystem::path& channelFolder, const std::filesystem::path& elsewhere);
};

// The runtime folder is removed from the environment to move the channel into the given cache
// folder, where the test has prepared the refused entry under the name the program uses.
QProcessEnvironment refusedEnvironment(const TemporaryFolder& folder, const std::filesystem::path& cache,
                                       const std::string& display)
{
    QProcessEnvironment environment = instanceEnvironment(folder, display);
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
    environment.remove("XDG_RUNTIME_DIR");
    return environment;
}

// The first entry has to stay the symbolic link case or another refused one, since the test of two
// starts at one moment takes it by its index.
const RefusedFolder refusedFolders[] = {
    {"a symbolic link",
     [](const std::filesystem::path& channel, const std::filesystem::path& elsewhere) {
         // The target is created first, so the link leads to a usable folder and it is the link
         // itself that gets refused.
         std::filesystem::create_directories(elsewhere);
         std::filesystem::create_directory_symlink(elsewhere, channel);
     }},
    {"open to others",
     [](const std::filesystem::path& channel, const std::filesystem::path&) {
         std::filesystem::create_directories(channel);
         // Gives mode 0755: everything for the owner, reading and entering for the group and all
         // others. It is set explicitly because the mode of a new folder depends on the umask.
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
    // All cases share one display but each has a new folder, so nothing but the guard on the
    // display can carry over from one case to the next.
    for (const RefusedFolder& refused : refusedFolders) {
        SCOPED_TRACE(refused.name);
        TemporaryFolder folder;
        const std::filesystem::path cache = folder / "cache";
        std::filesystem::create_directories(cache);
        // Must happen before the instance starts, which would otherwise find no entry there and
        // could create a proper channel folder.
        refused.prepare(cache / "org.orvane.Orvane", folder / "elsewhere");
        const QProcessEnvironment environment = refusedEnvironment(folder, cache, display.display());
        QProcess instance;
        instance.setProcessEnvironment(environment);
        instance.start(ORVANE_PROGRAM, {});
        ASSERT_TRUE(instance.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return guardIsHeld(display.display()); }, 30000));

        const ProgramRun second = runOrvane({}, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(second.exitCode, 0) << second.standardError;
        // Searched for and not compared as a whole, so other output on standard error does not
        // matter here.
        EXPECT_NE(second.standardError.find("Orvane is already running; its panel is shown.\n"), std::string::npos)
            << second.standardError;
        const ProgramRun toggle = runOrvane({"--toggle-panel"}, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(toggle.exitCode, 0) << toggle.standardError;
        const ProgramRun files =
            runOrvane({"--summarize-files", "/srv/notes.txt"}, environment, QString::fromStdString(folder.path().string()));
        EXPECT_EQ(files.exitCode, 1);
        EXPECT_NE(files.standardError.find("The files cannot be handed to the running Orvane.\n"), std::string::npos)
            << files.standardError;
        // The instance must have outlived all three starts; if it ended, its own error output is
        // added to the failure.
        EXPECT_EQ(instance.state(), QProcess::Running) << instance.readAllStandardError().toStdString();

        instance.terminate();
        ASSERT_TRUE(instance.waitForFinished(20000));
        // The server drops the selection when it notices that the client is gone, which may be a
        // moment after the process ends. Without this wait the next instance could find the place
        // still taken.
        ASSERT_TRUE(waitUntil([&] { return !guardIsHeld(display.display()); }, 5000));
    }
}

// Two starts at one moment: one runs, the other says the first runs and ends.
TEST(InstanceGuard, OfTwoStartsAtOneMomentOneRuns)
{
    XvfbServer display;
    // Which process wins is a matter of timing, so the race is run several times to give different
    // orders a chance.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        TemporaryFolder folder;
        const std::filesystem::path cache = folder / "cache";
        std::filesystem::create_directories(cache);
        // The refused folder keeps both starts from using a channel, so it is the guard alone that
        // has to decide between them.
        refusedFolders[0].prepare(cache / "org.orvane.Orvane", folder / "elsewhere");
        const QProcessEnvironment environment = refusedEnvironment(folder, cache, display.display());
        QProcess first;
        QProcess second;
        for (QProcess* start : {&first, &second}) {
            // Both are launched before either is waited for, which keeps the two starts as close
            // together as possible.
            start->setProcessEnvironment(environment);
            start->start(ORVANE_PROGRAM, {});
        }
        ASSERT_TRUE(first.waitForStarted() && second.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return first.state() != QProcess::Running || second.state() != QProcess::Running; },
                              30000));
        // If the first still runs, the second is the one that ended. If both have ended, the first
        // is taken as ended and the second as running, and the check of the running state below
        // then fails as it should.
        QProcess& ended = first.state() == QProcess::Running ? second : first;
        QProcess& running = first.state() == QProcess::Running ? first : second;
        ended.waitForFinished();
        EXPECT_EQ(ended.exitCode(), 0);
        EXPECT_NE(ended.readAllStandardError().toStdString().find("Orvane is already running"), std::string::npos);
        EXPECT_EQ(running.state(), QProcess::Running);
        // The winner is stopped and waited for in each round, so that the next two starts compete
        // for a free place.
        running.terminate();
        ASSERT_TRUE(running.waitForFinished(20000));
    }
}

} // namespace
