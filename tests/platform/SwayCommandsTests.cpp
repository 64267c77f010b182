#include "linux/desktop/SwayCommands.h"

#include "SwaySocket.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs `command` and serves events until its answer is handed out: whether it succeeded, and
// whether the call returned before the answer was known (it waits for nothing).
struct SwayOutcome {
    std::optional<bool> succeeded;
    bool returnedFirst = false;
};

SwayOutcome runToAnswer(SwayCommands& commands, const std::string& command)
{
    SwayOutcome outcome;
    commands.run(command, [&](bool succeeded) { outcome.succeeded = succeeded; });
    outcome.returnedFirst = !outcome.succeeded.has_value();
    waitUntil([&] { return outcome.succeeded.has_value(); }, 5000);
    return outcome;
}

std::unique_ptr<SwayCommands> connectTo(const std::string& path)
{
    setenv("SWAYSOCK", path.c_str(), 1);
    std::unique_ptr<SwayCommands> commands = SwayCommands::connectFromEnvironment();
    unsetenv("SWAYSOCK");
    return commands;
}

TEST(SwayCommands, ACommandSucceedsOnlyWhenEveryPartDoes)
{
    TemporaryFolder folder;
    SwaySocket sway(folder, {R"([ { "success": true } ])",
                             R"([ { "success": true }, { "success": false, "error": "Only floating containers" } ])",
                             "[]", "not json", R"([ { "success": true } ])"});
    const std::unique_ptr<SwayCommands> commands = connectTo(sway.path());
    ASSERT_TRUE(commands);

    EXPECT_EQ(runToAnswer(*commands, "no_focus [id=4194309]").succeeded, true);
    EXPECT_EQ(runToAnswer(*commands, "sticky enable, move absolute position 0 0").succeeded, false);
    EXPECT_EQ(runToAnswer(*commands, "nop").succeeded, false);
    EXPECT_EQ(runToAnswer(*commands, "nop").succeeded, false);
    // What must hold before the next step is waited for, within a frame.
    // (A busy machine may need more than the frame a call waits: it is asked again.)
    commands->run("for_window [id=4194309] sticky enable");
    EXPECT_TRUE(waitUntil([&] { return commands->settle(std::chrono::milliseconds(16)); }, 5000));
    // Answers that say a command failed leave the channel open: every command reached sway.
    const std::vector<std::string> received = sway.received();
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received.front(), SwaySocket::commandFrame("no_focus [id=4194309]"));
    EXPECT_TRUE(commands->isOpen());
}

// A peer that never answers, or answers a byte every 0.4 s, holds up nothing: the call returns at
// once, the answer's deadline ends the channel (a late answer would otherwise be taken for the
// next command's), and later commands fail at once.
TEST(SwayCommands, AnAnswerMissingItsDeadlineEndsTheChannelWithoutHoldingAnythingUp)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::chrono::milliseconds trickle;
    };
    const std::vector<Case> cases{
        {"no answer", {"", R"([ { "success": true } ])"}, std::chrono::milliseconds(0)},
        {"a byte every 0.4 s", {R"([ { "success": true } ])"}, std::chrono::milliseconds(400)},
    };
    for (const auto& [name, answers, trickle] : cases) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        SwaySocket sway(folder, answers, trickle);
        const std::unique_ptr<SwayCommands> commands = connectTo(sway.path());
        ASSERT_TRUE(commands);

        const SwayOutcome first = runToAnswer(*commands, "move absolute position 0 0");
        EXPECT_TRUE(first.returnedFirst);
        EXPECT_EQ(first.succeeded, false);
        EXPECT_FALSE(commands->isOpen());
        EXPECT_FALSE(commands->settle(std::chrono::milliseconds(16)));
        EXPECT_EQ(runToAnswer(*commands, "no_focus [id=1]").succeeded, false);
        EXPECT_EQ(sway.received().size(), 1u);
    }
}

TEST(SwayCommands, AnAnswerWithoutSwaysMagicEndsTheChannel)
{
    TemporaryFolder folder;
    SwaySocket sway(folder, {R"([ { "success": true } ])"}, std::chrono::milliseconds(0), "i3-ipX");
    const std::unique_ptr<SwayCommands> commands = connectTo(sway.path());
    ASSERT_TRUE(commands);
    EXPECT_EQ(runToAnswer(*commands, "move absolute position 0 0").succeeded, false);
    EXPECT_FALSE(commands->isOpen());
}

TEST(SwayCommands, OutsideASwaySessionOrBesideAListenerThatTakesNoConnectionThereAreNone)
{
    TemporaryFolder folder;
    for (const std::string& socket : {std::string(), (folder / "no-such-socket").string()}) {
        setenv("SWAYSOCK", socket.c_str(), 1);
        EXPECT_FALSE(SwayCommands::connectFromEnvironment()) << socket;
    }
    unsetenv("SWAYSOCK");
    EXPECT_FALSE(SwayCommands::connectFromEnvironment());

    // A listener that accepts nobody, its queue full.
    const std::string path = (folder / "full.sock").string();
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 0), 0);
    std::vector<int> queued;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            break;
        }
        queued.push_back(client);
    }
    EXPECT_FALSE(connectTo(path));
    for (const int client : queued) {
        ::close(client);
    }
    ::close(listening);
}

} // namespace

namespace {

// A tree as sway gives it, cut to what the focus history needs: the root, an output, its
// workspace with a split of two windows (ids 10 and 11) and a floating window (12), and the
// panel (X window 4194309, id 20) floating; "focus" lists each container's children, the most
// recently focused first.
QJsonObject swayTree(const QJsonArray& workspaceFocus, const QJsonArray& splitFocus)
{
    const auto window = [](int id, const char* type, int xWindow = -1) {
        QJsonObject node{{"id", id}, {"type", type}, {"nodes", QJsonArray()}, {"floating_nodes", QJsonArray()}};
        if (xWindow >= 0) {
            node.insert("window", xWindow);
        }
        return node;
    };
    const QJsonObject split{{"id", 30},
                            {"type", "con"},
                            {"nodes", QJsonArray{window(10, "con"), window(11, "con", 2097153)}},
                            {"floating_nodes", QJsonArray()},
                            {"focus", splitFocus}};
    const QJsonObject workspace{
        {"id", 3},
        {"type", "workspace"},
        {"nodes", QJsonArray{split}},
        {"floating_nodes", QJsonArray{window(12, "floating_con"), window(20, "floating_con", 4194309)}},
        {"focus", workspaceFocus}};
    const QJsonObject output{{"id", 2}, {"type", "output"}, {"nodes", QJsonArray{workspace}}, {"focus", QJsonArray{3}}};
    return QJsonObject{{"id", 1}, {"type", "root"}, {"nodes", QJsonArray{output}}, {"focus", QJsonArray{2}}};
}

} // namespace

TEST(SwayCommands, TheFocusGoesBackToTheWindowFocusedMostRecentlyBeforeThePanel)
{
    constexpr std::uint32_t panel = 4194309;
    struct Case {
        const char* name;
        QJsonArray workspaceFocus;
        QJsonArray splitFocus;
        std::optional<qint64> expected;
    };
    const std::vector<Case> cases{
        {"a native window in a split", {20, 30, 12}, {10, 11}, 10},
        {"an X window in a split", {20, 30, 12}, {11, 10}, 11},
        {"a floating window", {20, 12, 30}, {10, 11}, 12},
        {"the panel not the most recent", {30, 20, 12}, {11, 10}, 11},
    };
    for (const auto& [name, workspaceFocus, splitFocus, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SwayCommands::lastFocusedBefore(swayTree(workspaceFocus, splitFocus), panel), expected);
    }
    // A workspace holding only the panel: nothing to go back to.
    QJsonObject alone = swayTree({20}, {});
    QJsonObject output = alone["nodes"].toArray()[0].toObject();
    QJsonObject workspace = output["nodes"].toArray()[0].toObject();
    workspace["nodes"] = QJsonArray();
    workspace["floating_nodes"] = QJsonArray{workspace["floating_nodes"].toArray()[1]};
    output["nodes"] = QJsonArray{workspace};
    alone["nodes"] = QJsonArray{output};
    EXPECT_EQ(SwayCommands::lastFocusedBefore(alone, panel), std::nullopt);

    // Ids that are not non-negative integers name no container to focus.
    for (const QJsonValue& id : {QJsonValue("10"), QJsonValue(10.5), QJsonValue(-10)}) {
        SCOPED_TRACE(id.toVariant().toString().toStdString());
        QJsonObject tree = swayTree({20, 30, 12}, {10, 11});
        QJsonObject treeOutput = tree["nodes"].toArray()[0].toObject();
        QJsonObject treeWorkspace = treeOutput["nodes"].toArray()[0].toObject();
        QJsonObject split = treeWorkspace["nodes"].toArray()[0].toObject();
        QJsonObject first = split["nodes"].toArray()[0].toObject();
        first["id"] = id;
        split["nodes"] = QJsonArray{first, split["nodes"].toArray()[1]};
        split["focus"] = QJsonArray{id, 11};
        treeWorkspace["nodes"] = QJsonArray{split};
        treeOutput["nodes"] = QJsonArray{treeWorkspace};
        tree["nodes"] = QJsonArray{treeOutput};
        // The next most recent window is focused instead.
        EXPECT_EQ(SwayCommands::lastFocusedBefore(tree, panel), 11);
    }
}

// A tree whose containers list one child's id over and over: each child is entered once, so
// the answer comes at once (followed once per listed id, eight levels of fifty would take
// 50^8 walks), and the focus still goes on past the repeats to the next window listed.
TEST(SwayCommands, RepeatedFocusIdsAreFollowedOnce)
{
    constexpr std::uint32_t panel = 4194309;
    QJsonObject branch{{"id", 100},
                       {"type", "con"},
                       {"window", qint64(panel)},
                       {"nodes", QJsonArray()},
                       {"floating_nodes", QJsonArray()}};
    for (int level = 0; level < 8; ++level) {
        QJsonArray focus;
        for (int repeat = 0; repeat < 50; ++repeat) {
            focus.append(branch["id"]);
        }
        branch = QJsonObject{{"id", 101 + level},
                             {"type", "con"},
                             {"nodes", QJsonArray{branch}},
                             {"floating_nodes", QJsonArray()},
                             {"focus", focus}};
    }
    const QJsonObject other{{"id", 7}, {"type", "con"}, {"nodes", QJsonArray()}, {"floating_nodes", QJsonArray()}};
    QJsonArray focus = branch["focus"].toArray();
    const auto tree = [&](const QJsonArray& rootFocus, const QJsonArray& nodes) {
        return QJsonObject{{"id", 1}, {"type", "root"}, {"nodes", nodes}, {"focus", rootFocus}};
    };
    EXPECT_EQ(SwayCommands::lastFocusedBefore(tree(focus, branch["nodes"].toArray()), panel), std::nullopt);
    focus.append(7);
    EXPECT_EQ(SwayCommands::lastFocusedBefore(tree(focus, QJsonArray{branch["nodes"].toArray()[0], other}), panel), 7);
}
